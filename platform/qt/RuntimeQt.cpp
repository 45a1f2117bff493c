// RuntimeQt.cpp - start-up of the toolkit and the single-instance guard on
// Qt (platform/runtime.h).
//
// The guard belongs to the working directory, where the settings file is:
// a lock file there, held for the program's life, decides whether another
// instance runs. Only the directory's owner can put anything there, so no
// other user can block a start, and starts in different directories (one
// per test rig) run side by side. On Linux the lock is the file's flock
// (RuntimeQtLinux.cpp), on Windows a QLockFile (RuntimeQtWindows.cpp).
//
// Beside it, a local socket on which later starts ask this one to raise its
// window. Its name is a short hash of the directory's canonical path, so
// the path's length never matters. On Linux it is a plain Unix socket in the
// abstract namespace (no file, nothing left by a crash, no dependence on
// TMPDIR) that serves only this user's processes (RaiseChannelLinux.h);
// on Windows a QLocalServer (RaiseChannelWindows.cpp). The server is a courtesy: when it cannot listen
// (a name taken by someone else), the instance runs on and only the raising
// is lost. A later start sends its request only to a listener of its own
// user (on Windows the pipe server's process user, RaiseChannelWindows.h):
// in a directory that several users share, another user's instance hears
// nothing from it, and the start says so (GetDuplicateCheckOutcome).
#include "RuntimeQt.h"

#include "BundledFonts.h"

#include "platform/runtime.h"

#include "Translation.h"
#include "UiQt.h"

#include <QApplication>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QSysInfo>

#include "RuntimeQtOs.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int savedArgc = 0; // QApplication keeps a reference to it
int activationRequests = 0;
std::string programName = "QuillmereGen2"; // the executable's name once InitCVIRTE has seen it

const char lockFileName[] = "QuillmereGen2.lock";

// One line on stderr: why the program cannot start (or did not raise the
// running instance's window).
void reportStartFailure(const std::string &why) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), why.c_str());
    std::fflush(stderr);
}

// Held from a successful check until the application object goes (a test's
// QApplication on the stack) or, when it lives to the end, until exit.
struct Guard {
    std::unique_ptr<InstanceLock> lock;
    QPointer<QObject> server; // the raise channel's, there only while it listens

    ~Guard() { release(); }
    void release() {
        delete server.data(); // closes it (and removes a socket file where there is one)
        lock.reset();         // unlocks and removes the lock file
    }
};
Guard guard;

void releaseGuard() {
    guard.release();
}

const QByteArray raiseRequest = "raise\n";
constexpr int connectTimeoutMs = 2000; // a start-up step of a process that exits next

// What the last check found, for GetDuplicateCheckOutcome.
int checkOutcome = GUARD_NOT_CHECKED;
std::string checkOutcomeWhere;

void setOutcome(int outcome, const QString &where) {
    checkOutcome = outcome;
    checkOutcomeWhere = QDir::toNativeSeparators(where).toStdString();
}

QString raiseChannelName(const QString &canonicalDir) {
    const QByteArray hash =
        QCryptographicHash::hash(RaiseChannelKey(canonicalDir).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("qmg2-") + QString::fromLatin1(hash.toHex().left(16));
}

void countRequest() {
    ++activationRequests;
    UiQt_RaiseDisplayedPanel();
}

void startServer(const QString &name) {
    guard.server = RaiseChannelListen(name, raiseRequest, countRequest, QCoreApplication::instance());
}

// What the toolkit says while it opens the display is held back: when no
// display can be opened, its fatal message ends the program with one line
// of ours instead of Qt's text and an abort (and a core file).
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> heldMessages;

// What a user can act on: no display named at all, or what the display
// plugin said about the one named.
std::string displayFailureDetail() {
    const std::string missing = DisplayMissingDetail();
    if (!missing.empty())
        return missing;
    for (const HeldMessage &message : heldMessages)
        if (message.category.startsWith("qt.qpa"))
            return " (" + message.text.simplified().toStdString() + ")";
    return "";
}

void holdStartUpMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type != QtFatalMsg) {
        heldMessages.push_back({type, QByteArray(context.category), text});
        return;
    }
    reportStartFailure("cannot start: no display could be opened" + displayFailureDetail());
    std::_Exit(-1);
}

// Built into the program where the executable carries no icon of its own
// (on Windows it does, and Qt takes that one).
void setWindowIcon() {
    QIcon icon;
    for (int size : {48, 64, 128}) {
        const QString file = QStringLiteral(":/qmg2/quillmere-gen2-%1.png").arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

} // namespace

int InitCVIRTE(int argc, char *argv[]) {
    if (QCoreApplication::instance() != nullptr)
        return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr ? 1 : 0;
    if (argv == nullptr || argc < 1 || argv[0] == nullptr)
        return 0;
    savedArgc = argc;
    const std::string path = argv[0];
    const std::string::size_type slash = path.find_last_of("/\\");
    if (!path.empty())
        programName = slash == std::string::npos ? path : path.substr(slash + 1);

    // What the system needs of the display when the user chose nothing
    // (-platform, QT_QPA_PLATFORM): given as if on the command line.
    static std::vector<char *> arguments; // Qt keeps them, for the program's life
    static QByteArray platform;
    platform = DisplayPlatformOptions();
    bool chosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    for (int i = 1; i < argc && !chosen; ++i)
        chosen = argv[i] != nullptr && std::strcmp(argv[i], "-platform") == 0;
    char **qtArgv = argv;
    if (!platform.isEmpty() && !chosen) {
        static char platformOption[] = "-platform";
        arguments.assign(argv, argv + argc);
        arguments.push_back(platformOption);
        arguments.push_back(platform.data());
        arguments.push_back(nullptr);
        savedArgc = argc + 2;
        qtArgv = arguments.data();
    }

    const QtMessageHandler previous = qInstallMessageHandler(holdStartUpMessage);
    new QApplication(savedArgc, qtArgv); // lives as long as the program
    RegisterBundledFonts();              // before the first text is laid out
    qInstallMessageHandler(previous);
    for (const HeldMessage &message : heldMessages)
        qt_message_output(
            message.type,
            QMessageLogContext(nullptr, 0, nullptr,
                               message.category.isEmpty() ? nullptr : message.category.constData()),
            message.text);
    heldMessages.clear();

    // The window class and the Wayland application ID name the desktop
    // entry (its StartupWMClass), so that docks group the windows under it.
    QGuiApplication::setApplicationName(QStringLiteral("QuillmereGen2"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere-gen2"));
    setWindowIcon();

    // Qt adopts the user's locale; numbers the program formats or reads with
    // the C library (the settings file, the entry) stay in the C form.
    std::setlocale(LC_NUMERIC, "C");
    // The texts in the locale's language, where the program has it.
    Translation_InstallForSystem();
    return 1;
}

int CheckForDuplicateAppInstance(int mode, int *otherInstanceRuns) {
    if (otherInstanceRuns == nullptr || QCoreApplication::instance() == nullptr)
        return -1;
    if (guard.lock != nullptr) { // this process holds the guard already
        *otherInstanceRuns = 0;
        return 0;
    }

    const QString dir = QDir::current().canonicalPath();
    if (dir.isEmpty()) {
        setOutcome(GUARD_NO_DIRECTORY, QString());
        reportStartFailure("cannot start: the working directory cannot be found");
        return -1;
    }
    const QString lockPath = QDir(dir).filePath(QString::fromLatin1(lockFileName));
    auto lock = std::make_unique<InstanceLock>();
    const InstanceLock::Taken taken = lock->take(lockPath);
    if (taken == InstanceLock::Taken::HeldByAnother) {
        setOutcome(GUARD_OTHER_INSTANCE, dir);
        if (mode == 1 && RaiseChannelAsk(raiseChannelName(dir), raiseRequest, connectTimeoutMs) ==
                             RaiseChannelAnswer::ServerOfAnotherUser) {
            setOutcome(GUARD_OTHER_USER, dir);
            reportStartFailure("another instance runs in " + checkOutcomeWhere +
                               ", but its raise channel belongs to another user: nothing was sent to it");
        }
        *otherInstanceRuns = 1;
        return 0;
    }
    if (taken != InstanceLock::Taken::Ours) {
        const std::string where = QDir::toNativeSeparators(lockPath).toStdString();
        if (taken == InstanceLock::Taken::NotAFile) {
            setOutcome(GUARD_LOCK_IN_THE_WAY, lockPath);
            reportStartFailure("cannot start: " + where +
                               " is in the way of the instance lock (not a plain file of its own)");
        } else if (taken == InstanceLock::Taken::NoPermission) {
            setOutcome(GUARD_LOCK_NO_PERMISSION, lockPath);
            reportStartFailure("cannot start: no permission to create the instance lock " + where);
        } else {
            setOutcome(GUARD_LOCK_FAILED, lockPath);
            reportStartFailure("cannot start: the instance lock " + where + " cannot be created");
        }
        return -1;
    }
    setOutcome(GUARD_TAKEN, dir);
    guard.lock = std::move(lock);
    startServer(raiseChannelName(dir));
    qAddPostRoutine(releaseGuard);
    *otherInstanceRuns = 0;
    return 0;
}

int GetDuplicateCheckOutcome(std::string &where) {
    where = checkOutcomeWhere;
    return checkOutcome;
}

int DisplayIsVisible(void) {
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return 0;
    // Platforms that draw into memory only.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ? 0 : 1;
}

int RuntimeQt_ActivationRequests() {
    return activationRequests;
}

std::string RuntimeQt_RaiseChannelName(const std::string &directory) {
    return raiseChannelName(QDir(QString::fromStdString(directory)).canonicalPath()).toStdString();
}

bool RuntimeQt_RaiseChannelListens() {
    return guard.server != nullptr;
}

int GetProgramDir(std::string &dir) {
    dir.clear();
    if (QCoreApplication::instance() == nullptr)
        return -1;
    const QString path = QCoreApplication::applicationDirPath();
    if (path.isEmpty())
        return -1;
    dir = QDir::toNativeSeparators(path).toStdString();
    return 0;
}

int GetStationHostName(std::string &name) {
    name = QSysInfo::machineHostName().toStdString();
    return name.empty() ? -1 : 0;
}

int GetStationUserName(std::string &name) {
    name = AccountName().toStdString();
    return name.empty() ? -1 : 0;
}
