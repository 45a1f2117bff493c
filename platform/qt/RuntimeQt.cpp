// RuntimeQt.cpp - start-up of the toolkit and the single-instance guard on
// Qt (platform/runtime.h).
//
// The guard is a QLockFile in the temporary directory, held for the
// program's life, plus a QLocalServer on which later starts ask this one
// to raise its window. The lock's stale time is 0: only a dead owner makes
// it stale, never its age, so a long-running instance is never taken for a
// crashed one. A lock or socket left by a crash is removed by the next
// start. Both live under QDir::tempPath(), which honours TMPDIR.
#include "RuntimeQt.h"

#include "platform/runtime.h"

#include "UiQt.h"

#include <QApplication>

#include <clocale>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

#include <memory>

namespace {

int savedArgc = 0; // QApplication keeps a reference to it
int activationRequests = 0;

// Held from a successful check until the application object goes (a test's
// QApplication on the stack) or, when it lives to the end, until exit.
struct Guard {
    std::unique_ptr<QLockFile> lock;
    QPointer<QLocalServer> server;

    ~Guard() { release(); }
    void release() {
        delete server.data(); // closes it, which removes the socket
        lock.reset();         // unlocks, which removes the lock file
    }
};
Guard guard;

void releaseGuard() {
    guard.release();
}

const QByteArray raiseRequest = "raise\n";
constexpr int connectTimeoutMs = 2000; // a start-up step of a process that exits next

// Stands for this program and this user, in characters that are safe in
// a file name and a socket name on every system.
QString guardName() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = QDir::home().dirName();
    QString name = QStringLiteral("qmg2-%1-%2").arg(QCoreApplication::applicationName(), user);
    for (QChar &c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return name;
}

void serveActivation(QLocalSocket *socket) {
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
        while (socket->canReadLine())
            if (socket->readLine() == raiseRequest) {
                ++activationRequests;
                UiQt_RaiseDisplayedPanel();
            }
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

bool startServer(const QString &name) {
    auto *server = new QLocalServer(QCoreApplication::instance());
    // We hold the lock, so a socket of that name is a crashed instance's.
    QLocalServer::removeServer(name);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        delete server;
        return false;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *socket = server->nextPendingConnection())
            serveActivation(socket);
    });
    guard.server = server;
    return true;
}

// Asks the running instance to come to the front; its absence (it may be
// starting or ending right now) changes nothing for the caller.
void askToRaise(const QString &name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(connectTimeoutMs))
        return;
    socket.write(raiseRequest);
    socket.waitForBytesWritten(connectTimeoutMs);
    socket.disconnectFromServer();
}

} // namespace

int InitCVIRTE(int argc, char *argv[]) {
    if (QCoreApplication::instance() != nullptr)
        return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr ? 1 : 0;
    if (argv == nullptr || argc < 1)
        return 0;
    savedArgc = argc;
    new QApplication(savedArgc, argv); // lives as long as the program
    // Qt adopts the user's locale; numbers the program formats or reads with
    // the C library (the settings file, the entry) stay in the C form.
    std::setlocale(LC_NUMERIC, "C");
    return 1;
}

int CheckForDuplicateAppInstance(int mode, int *otherInstanceRuns) {
    if (otherInstanceRuns == nullptr || QCoreApplication::instance() == nullptr)
        return -1;
    if (guard.lock != nullptr) { // this process holds the guard already
        *otherInstanceRuns = 0;
        return 0;
    }

    // Qt falls back to odd places (the working directory for the lock, the
    // root for the socket) when TMPDIR names no directory: refuse instead.
    const QString tempDir = QDir::tempPath();
    if (!QFileInfo(tempDir).isDir())
        return -1;
    const QString name = guardName();
    auto lock = std::make_unique<QLockFile>(QDir(tempDir).filePath(name + QStringLiteral(".lock")));
    lock->setStaleLockTime(0);
    // tryLock itself takes over a lock whose owner PID is dead. What it
    // misses (the PID reused by another program of the same name, a renamed
    // host) removeStaleLockFile catches: it removes the file only when no
    // process holds the lock's native file lock, so a live owner keeps it.
    bool locked = lock->tryLock(0);
    if (!locked && lock->error() == QLockFile::LockFailedError && lock->removeStaleLockFile())
        locked = lock->tryLock(0);
    if (!locked) {
        if (lock->error() != QLockFile::LockFailedError)
            return -1; // no permission, no room: the check itself failed
        if (mode == 1)
            askToRaise(name);
        *otherInstanceRuns = 1;
        return 0;
    }
    if (!startServer(name))
        return -1;
    guard.lock = std::move(lock);
    qAddPostRoutine(releaseGuard);
    *otherInstanceRuns = 0;
    return 0;
}

int RuntimeQt_ActivationRequests() {
    return activationRequests;
}
