// FilesLinux.cpp - the file layer's system calls on Linux (FilesOs.h):
// POSIX descriptors opened never through a link and never blocking, so
// that a FIFO put in a file's place cannot hang an open; renames made
// durable by syncing their directory; locks by flock.
#include "FilesOs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filesos {

namespace {

// Of a descriptor just opened: a regular file, with one name when it is to
// be rewritten.
int DescriptorFaultOf(int fd, long long &size, bool rewritten) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return FILE_FAILURE_NOT_A_FILE;
    size = static_cast<long long>(st.st_size);
    return rewritten && st.st_nlink > 1 ? FILE_FAILURE_HARD_LINKS : FILE_FAILURE_NONE;
}

} // namespace

const char separator = '/';

int SystemErrnoFault(int error) {
    return error == EDQUOT ? FILE_FAILURE_SHORT_WRITE : FILE_FAILURE_OTHER;
}

int ListingFault(const std::error_code &error) {
    return ErrnoFault(error.value(), false);
}

fs::path PathOf(const char *path) {
    return fs::path(path);
}

bool MarkedReadOnly(const fs::path &) {
    return false; // the permission bits decide, in the open itself
}

std::FILE *OpenStream(const fs::path &path, const char *mode) {
    return std::fopen(path.c_str(), mode);
}

// Exclusive: fails when the file exists.
std::FILE *CreateExclusive(const fs::path &path, bool ownerOnly) {
    if (!ownerOnly)
        return std::fopen(path.c_str(), "wbx");
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    std::FILE *stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        close(fd);
        unlink(path.c_str());
    }
    return stream;
}

bool SyncToDisk(std::FILE *stream) {
    return fsync(fileno(stream)) == 0;
}

// Makes the rename itself survive a power cut, not only the data.
void SyncDirectory(const fs::path &dir) {
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Best effort: only root can give the new file the old one's owner; for
// anyone else the writer stays the owner, as with any editor's save.
void CopyOwner(const fs::path &from, std::FILE *to) {
    struct stat st;
    if (stat(from.c_str(), &st) != 0)
        return;
    if (fchown(fileno(to), st.st_uid, st.st_gid) != 0)
        return; // not root: nothing to do about it
}

int OwnerOnly(const fs::path &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_uid == geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 ? 1 : 0;
}

int DescriptorFault(int fd, long long &size) {
    return DescriptorFaultOf(fd, size, true);
}

// What stands at `path` itself, a link not followed: FILE_FAILURE_NONE for
// a regular file with one name (or nothing there), else why it is refused.
int EntryFault(const fs::path &path, bool rewritten) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return FILE_FAILURE_NONE; // nothing there: the open itself decides
    if (S_ISLNK(st.st_mode))
        return FILE_FAILURE_LINK;
    if (!S_ISREG(st.st_mode))
        return FILE_FAILURE_NOT_A_FILE;
    return rewritten && st.st_nlink > 1 ? FILE_FAILURE_HARD_LINKS : FILE_FAILURE_NONE;
}

// Reading: an existing regular file, not through a link; non-blocking, so
// that a FIFO put in the file's place cannot hang the open.
std::FILE *OpenForReading(const fs::path &path, int &fault) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        fault = ErrnoFault(errno, false);
        return nullptr;
    }
    long long size = 0;
    fault = DescriptorFaultOf(fd, size, false);
    std::FILE *stream = fault == FILE_FAILURE_NONE ? fdopen(fd, "rb") : nullptr;
    if (stream == nullptr) {
        if (fault == FILE_FAILURE_NONE)
            fault = FILE_FAILURE_OTHER;
        close(fd);
    }
    return stream;
}

// Appending: a descriptor for reading and for writes at the file's end,
// never through a link, non-blocking as above. `created` tells whether this
// open made the file.
int OpenForAppend(const fs::path &path, bool &created, int &fault) {
    created = true;
    fault = FILE_FAILURE_NONE;
    int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    }
    if (fd < 0)
        fault = ErrnoFault(errno);
    return fd;
}
long long ReadAt(int fd, char *bytes, long long count, long long offset) {
    ssize_t got;
    do
        got = pread(fd, bytes, static_cast<size_t>(count), static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    return got;
}
long long WriteOnce(int fd, const char *bytes, long long count) {
    ssize_t put;
    do
        put = write(fd, bytes, static_cast<size_t>(count));
    while (put < 0 && errno == EINTR);
    return put;
}
bool TruncateTo(int fd, long long size) {
    int result;
    do
        result = ftruncate(fd, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    return result == 0;
}
bool SyncDescriptor(int fd) {
    return fsync(fd) == 0;
}
void CloseDescriptor(int fd) {
    close(fd);
}
void RemoveFile(const fs::path &path) {
    unlink(path.c_str());
}
// Gives `temp` the name `target` unless that name exists: 1, 0 taken, -1
// failed. A hard link is made only when the name is free; where the file
// system has no hard links, an exclusive create claims the name first and
// the rename then replaces only that empty claim of ours.
int MoveIntoFreeName(const fs::path &temp, const fs::path &target) {
    if (link(temp.c_str(), target.c_str()) == 0)
        return 1;
    if (errno == EEXIST)
        return 0;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
        return -1;
    const int claim = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (claim < 0)
        return errno == EEXIST ? 0 : -1;
    close(claim);
    if (rename(temp.c_str(), target.c_str()) == 0)
        return 1;
    unlink(target.c_str());
    return -1;
}
// Locks: the lock file's descriptor, with flock on it.
LockHandle OpenLockFile(const fs::path &path, int &fault) {
    // Read-only: flock needs no more, so a lock file that another user's
    // station created is taken as well.
    const int fd =
        open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        fault = ErrnoFault(errno);
        return noLock;
    }
    long long size = 0;
    fault = DescriptorFaultOf(fd, size, false); // never written: another name for it does no harm
    if (fault != FILE_FAILURE_NONE) {
        close(fd);
        return noLock;
    }
    return fd;
}
bool TryLock(LockHandle lock) {
    int result;
    do
        result = flock(static_cast<int>(lock), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}
// The file locked is the one at the name (not one removed from it meanwhile).
bool StillAtName(LockHandle lock, const fs::path &path) {
    struct stat held, atName;
    return fstat(static_cast<int>(lock), &held) == 0 && lstat(path.c_str(), &atName) == 0 &&
           held.st_dev == atName.st_dev && held.st_ino == atName.st_ino;
}
void CloseLock(LockHandle lock) {
    close(static_cast<int>(lock)); // releases its flock
}

} // namespace filesos
