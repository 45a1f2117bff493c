// InetOpenLinux.cpp - opening a local document in the desktop's viewer on
// Linux (platform/inet.h): xdg-open, the desktops' common opener, which the
// toolkit would start too, but watched, so that its failure is heard.
//
// xdg-open ends with a status other than 0 when no program for the file's
// type is known or the program it started fails (3: a tool it needs is
// missing, 4: the action failed); it may also run as long as the viewer.
// So the opener is started on its own and watched from the event loop: a
// failure reaches the caller's callback when it comes within the first
// half minute, the time in which a viewer that cannot start has said so;
// a viewer that ends badly later was started and used. The opener's
// object is never owned by anything that goes with the program: a viewer
// still open when the program ends stays open.
#include "platform/inet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <string>

namespace {

constexpr qint64 failureWindowMs = 30000;

// Openers still running, reachable from here until they end (and so never
// counted as leaked).
QList<QProcess *> *const running = new QList<QProcess *>;

void forget(QProcess *opener) {
    running->removeAll(opener);
    opener->deleteLater();
}

} // namespace

int InetOpenLocalDocument(const char *path, InetOpenFailedCallback onFailure) {
    if (path == nullptr || *path == '\0' ||
        qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return -1;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return -1;
    auto *process = new QProcess;
    running->append(process);
    process->setProgram(opener);
    process->setArguments({QString::fromUtf8(path)}); // one argument, no shell
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const std::string file = path;
    QElapsedTimer started;
    started.start();
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, file, onFailure](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return; // an end is reported by finished
                         forget(process);
                         if (onFailure != nullptr)
                             onFailure(file.c_str());
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, file, onFailure, started](int exitCode, QProcess::ExitStatus status) {
                         forget(process);
                         const bool failed = status != QProcess::NormalExit || exitCode != 0;
                         if (failed && started.elapsed() < failureWindowMs && onFailure != nullptr)
                             onFailure(file.c_str());
                     });
    process->start();
    return 0;
}
