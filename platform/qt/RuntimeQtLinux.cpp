// RuntimeQtLinux.cpp - the single-instance guard's lock and the display
// check on Linux (RuntimeQtOs.h).
//
// The lock is the lock file's flock, which the kernel drops with the
// process however it ends: a file left by a crash is simply locked again,
// and the start pays no disk sync (a QLockFile syncs its file).
#include "RuntimeQtOs.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct InstanceLock::Held {
    int fd;
    QByteArray path;

    ~Held() {
        // Removed while still locked: a start that opens it now finds it held.
        ::unlink(path.constData());
        ::close(fd);
    }
};

InstanceLock::InstanceLock() = default;
InstanceLock::~InstanceLock() = default;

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
        held_.reset(new Held{fd, name});
        return Taken::Ours;
    }
    return Taken::Failed;
}

QString RaiseChannelKey(const QString &canonicalDir) {
    return canonicalDir;
}

std::string DisplayMissingDetail() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return "";
}

QByteArray DisplayPlatformOptions() {
    return {}; // Qt's choice of the desktop's
}

void AttachToStartingConsole(void) {
    // Standard output and error are the terminal's or a redirection already.
}

QString AccountName() {
    // getpwuid_r with a buffer of the size the system suggests.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_name == nullptr)
        return QString::number(geteuid());
    return QString::fromLocal8Bit(found->pw_name);
}
