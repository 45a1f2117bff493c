// RuntimeQt.cpp - start-up of the toolkit and the single-instance guard on
// Qt (platform/runtime.h).
//
// The guard belongs to the working directory, where the settings file is:
// a lock file there, held for the program's life, decides whether another
// instance runs. Only the directory's owner can put anything there, so no
// other user can block a start, and starts in different directories (one
// per test rig) run side by side. On Unix the lock is the file's flock,
// which the kernel drops with the process however it ends: a file left by
// a crash is simply locked again, and the start pays no disk sync (a
// QLockFile syncs its file). Elsewhere a QLockFile with stale time 0: only
// a dead owner makes it stale, never its age.
//
// Beside it, a local socket on which later starts ask this one to raise its
// window. Its name is a short hash of the directory's canonical path, so
// the path's length never matters. On Linux it is a plain Unix socket in the
// abstract namespace (no file, nothing left by a crash, no dependence on
// TMPDIR) that serves only this user's processes (RaiseChannelLinux.h);
// elsewhere a QLocalServer. The server is a courtesy: when it cannot listen
// (a name taken by someone else), the instance runs on and only the raising
// is lost. A later start sends its request only to a listener of its own
// user (on Windows the pipe server's process user, RaiseChannelWindows.h):
// in a directory that several users share, another user's instance hears
// nothing from it, and the start says so (GetDuplicateCheckOutcome).
#include "RuntimeQt.h"

#include "platform/runtime.h"

#include "UiQt.h"

#include <QApplication>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QLockFile>
#endif

#ifdef Q_OS_LINUX
#include "RaiseChannelLinux.h"
#else
#include "RaiseChannelWindows.h"

#include <QLocalServer>
#include <QLocalSocket>
#endif

#include <clocale>
#include <cstdio>
#include <cstdlib>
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

// The instance lock at `path`. take() says whether it is now ours, held
// by another process, or cannot be had; the destructor releases it and
// removes the file.
class InstanceLock {
  public:
    enum class Taken { Ours, HeldByAnother, NotAFile, NoPermission, Failed };

    InstanceLock() = default;
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    ~InstanceLock();

    Taken take(const QString &path);

  private:
#ifdef Q_OS_UNIX
    int fd_ = -1;
    QByteArray path_;
#else
    std::unique_ptr<QLockFile> file_;
#endif
};

#ifdef Q_OS_UNIX

InstanceLock::Taken InstanceLock::take(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    // A holder that ends removes the file while it still holds it; a lock
    // taken on a file that is no longer at the name would be no guard, so
    // such a take is tried again on the file that is there now.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Never through a link, never blocking on a FIFO.
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
        if (fd < 0) {
            if (errno == EISDIR || errno == ELOOP || errno == ENXIO)
                return Taken::NotAFile;
            if (errno == EACCES || errno == EPERM || errno == EROFS)
                return Taken::NoPermission;
            return Taken::Failed;
        }
        struct stat st {};
        // The lock file is cut and rewritten below: one with another name
        // (a hard link planted beside it) would be the other file's loss.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
            ::close(fd);
            return Taken::NotAFile;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return held ? Taken::HeldByAnother : Taken::Failed;
        }
        struct stat atName {};
        if (lstat(name.constData(), &atName) != 0 || atName.st_dev != st.st_dev ||
            atName.st_ino != st.st_ino) {
            ::close(fd);
            continue;
        }
        // Whose it is, for a person who finds the file; the lock is the flock.
        const QByteArray owner = QByteArray::number(static_cast<qint64>(getpid())) + '\n';
        if (ftruncate(fd, 0) == 0) {
            const ssize_t written = ::write(fd, owner.constData(), static_cast<size_t>(owner.size()));
            (void)written; // a courtesy: the flock is held whatever the file says
        }
        fd_ = fd;
        path_ = name;
        return Taken::Ours;
    }
    return Taken::Failed;
}

InstanceLock::~InstanceLock() {
    if (fd_ < 0)
        return;
    // Removed while still locked: a start that opens it now finds it held.
    ::unlink(path_.constData());
    ::close(fd_);
}

#else

InstanceLock::Taken InstanceLock::take(const QString &path) {
    auto file = std::make_unique<QLockFile>(path);
    file->setStaleLockTime(0);
    // tryLock itself takes over a lock whose owner PID is dead. What it
    // misses (the PID reused by another program of the same name, a renamed
    // host, a file of no meaning) removeStaleLockFile catches: it removes the
    // file only when no process holds the lock's native file lock, so a live
    // owner keeps it.
    bool locked = file->tryLock(0);
    if (!locked && file->error() == QLockFile::LockFailedError && file->removeStaleLockFile())
        locked = file->tryLock(0);
    if (locked) {
        file_ = std::move(file);
        return Taken::Ours;
    }
    if (file->error() == QLockFile::LockFailedError)
        return QFileInfo(path).isFile() ? Taken::HeldByAnother : Taken::NotAFile;
    return file->error() == QLockFile::PermissionError ? Taken::NoPermission : Taken::Failed;
}

InstanceLock::~InstanceLock() = default; // unlocking removes the file

#endif

// Held from a successful check until the application object goes (a test's
// QApplication on the stack) or, when it lives to the end, until exit.
struct Guard {
    std::unique_ptr<InstanceLock> lock;
#ifdef Q_OS_LINUX
    QPointer<RaiseChannelServer> server; // there only while it listens
#else
    QPointer<QLocalServer> server;
#endif

    ~Guard() {
        release();
    }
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

enum class Asked { Sent, NotSent, ServerOfAnotherUser };

// What the last check found, for GetDuplicateCheckOutcome.
int checkOutcome = GUARD_NOT_CHECKED;
std::string checkOutcomeWhere;

void setOutcome(int outcome, const QString &where) {
    checkOutcome = outcome;
    checkOutcomeWhere = QDir::toNativeSeparators(where).toStdString();
}

QString raiseChannelName(const QString &canonicalDir) {
    QString key = canonicalDir;
#ifdef Q_OS_WIN
    key = key.toLower(); // one directory, however its name is spelt
#endif
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("qmg2-") + QString::fromLatin1(hash.toHex().left(16));
}

void countRequest() {
    ++activationRequests;
    UiQt_RaiseDisplayedPanel();
}

#ifdef Q_OS_LINUX

void startServer(const QString &name) {
    guard.server = RaiseChannelServer::listen(name, raiseRequest, countRequest, QCoreApplication::instance());
}

bool serverListens() {
    return guard.server != nullptr;
}

// Asks the running instance to come to the front; its absence (it may be
// starting or ending right now) changes nothing for the caller.
Asked askToRaise(const QString &name) {
    switch (RaiseChannelAsk(name, raiseRequest, connectTimeoutMs)) {
    case RaiseChannelAnswer::Sent:
        return Asked::Sent;
    case RaiseChannelAnswer::ServerOfAnotherUser:
        return Asked::ServerOfAnotherUser;
    case RaiseChannelAnswer::NotSent:
        break;
    }
    return Asked::NotSent;
}

#else

void serveActivation(QLocalSocket *socket) {
    // The pipe's access rights keep other users out; a client process of
    // another user that got in all the same is closed unread.
    if (!RaiseChannelPipePeerIsThisUser(reinterpret_cast<void *>(socket->socketDescriptor()), false)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
        while (socket->canReadLine())
            if (socket->readLine() == raiseRequest)
                countRequest();
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

// The socket's or pipe's access rights keep other users out.
void startServer(const QString &name) {
    auto *server = new QLocalServer(QCoreApplication::instance());
    // We hold the lock, so a socket of that name is a crashed instance's.
    QLocalServer::removeServer(name);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        delete server;
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *socket = server->nextPendingConnection())
            serveActivation(socket);
    });
    guard.server = server;
}

bool serverListens() {
    return guard.server != nullptr && guard.server->isListening();
}

Asked askToRaise(const QString &name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(connectTimeoutMs))
        return Asked::NotSent;
    // The pipe's server process must run as this user before a byte goes out.
    if (!RaiseChannelPipePeerIsThisUser(reinterpret_cast<void *>(socket.socketDescriptor()), true)) {
        socket.abort();
        return Asked::ServerOfAnotherUser;
    }
    socket.write(raiseRequest);
    const bool sent = socket.waitForBytesWritten(connectTimeoutMs);
    socket.disconnectFromServer();
    return sent ? Asked::Sent : Asked::NotSent;
}

#endif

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
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
#endif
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

    const QtMessageHandler previous = qInstallMessageHandler(holdStartUpMessage);
    new QApplication(savedArgc, argv); // lives as long as the program
    qInstallMessageHandler(previous);
    for (const HeldMessage &message : heldMessages)
        qt_message_output(
            message.type,
            QMessageLogContext(nullptr, 0, nullptr,
                               message.category.isEmpty() ? nullptr : message.category.constData()),
            message.text);
    heldMessages.clear();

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
        if (mode == 1 && askToRaise(raiseChannelName(dir)) == Asked::ServerOfAnotherUser) {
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
    return serverListens();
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
