// Files.cpp - the working directory and binary files, on std::filesystem and
// stdio.
//
// Invariants: a handle is an index into a small fixed table, and a slot is
// free while its stream is null. A write handle's stream is a temporary file
// in the target's own directory; the target itself is touched only by the
// rename in CVI_CloseFile, so at every moment it holds either its old or its
// whole new content. Nothing here translates line ends. Paths are UTF-8
// text; on Windows they go through the wide-character API, so that a
// directory outside the ANSI code page works too.

#include "platform/files.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

int lastFailure = FILE_FAILURE_NONE;
std::string lastFailurePath;

// Records why the operation on `path` failed; returns -1 for the caller.
int Fail(int kind, const std::string &path) {
    lastFailure = kind;
    lastFailurePath = path;
    return -1;
}

// The kind of a failed open or write, from its errno; `creating` says that
// a missing entry means a missing folder.
int ErrnoFault(int error, bool creating = true) {
    switch (error) {
    case ELOOP:
#ifdef EMLINK
    case EMLINK: // what some systems give for O_NOFOLLOW on a link
#endif
        return FILE_FAILURE_LINK;
    case ENOENT:
    case ENOTDIR:
        return creating ? FILE_FAILURE_NO_FOLDER : FILE_FAILURE_MISSING;
    case EACCES:
    case EPERM:
    case EROFS:
        return FILE_FAILURE_NO_PERMISSION;
    case EISDIR:
    case ENXIO:
        return FILE_FAILURE_NOT_A_FILE;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return FILE_FAILURE_SHORT_WRITE;
    default:
        return FILE_FAILURE_OTHER;
    }
}

// Everything in which the operating systems differ lives in this block.
#ifdef _WIN32
constexpr bool kWindows = true;

// A path as UTF-8 text; text that is not UTF-8 (a settings file saved in the
// ANSI code page) is taken in that code page. Empty when it converts to
// nothing.
fs::path PathOf(const char *path) {
    for (UINT codePage : {UINT(CP_UTF8), UINT(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int length = MultiByteToWideChar(codePage, flags, path, -1, nullptr, 0);
        if (length <= 0)
            continue;
        std::wstring wide(static_cast<size_t>(length), L'\0');
        if (MultiByteToWideChar(codePage, flags, path, -1, wide.data(), length) == length) {
            wide.resize(static_cast<size_t>(length - 1));
            return fs::path(wide);
        }
    }
    return fs::path();
}

// The read-only attribute: such a file is never written. Checked here
// because a write access can still succeed where the system does not
// enforce it (Wine run by root).
bool MarkedReadOnly(const fs::path &path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::FILE *OpenStream(const fs::path &path, const char *mode) {
    std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wideMode.c_str());
}

// Exclusive: fails when the file exists (msvcrt's fopen ignores "x").
std::FILE *CreateExclusive(const fs::path &path) {
    int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    std::FILE *stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);
        _wunlink(path.c_str());
    }
    return stream;
}

bool SyncToDisk(std::FILE *stream) {
    return _commit(_fileno(stream)) == 0;
}
void SyncDirectory(const fs::path &) {}
void CopyOwner(const fs::path &, std::FILE *) {}

// What stands at `path` itself, a link not followed: FILE_FAILURE_NONE for
// a regular file with one name (or nothing there), else why it is refused.
int EntryFault(const fs::path &path, bool rewritten) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return FILE_FAILURE_NONE; // nothing there: the open itself decides
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return FILE_FAILURE_LINK;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FILE_FAILURE_NOT_A_FILE;
    if (!rewritten)
        return FILE_FAILURE_NONE;
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FILE_FAILURE_NONE;
    BY_HANDLE_FILE_INFORMATION info;
    const bool shared = GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1;
    CloseHandle(h);
    return shared ? FILE_FAILURE_HARD_LINKS : FILE_FAILURE_NONE;
}

// Reading: an existing file, not through a link.
std::FILE *OpenForReading(const fs::path &path, int &fault) {
    fault = EntryFault(path, false);
    if (fault != FILE_FAILURE_NONE)
        return nullptr;
    std::FILE *stream = _wfopen(path.c_str(), L"rb");
    if (stream == nullptr)
        fault = ErrnoFault(errno, false);
    return stream;
}

// Appending: an open descriptor, for reading and for writes at the file's
// end. `created` tells whether this open made the file.
int OpenForAppend(const fs::path &path, bool &created, int &fault) {
    created = true;
    fault = FILE_FAILURE_NONE;
    int fd = _wopen(path.c_str(), _O_RDWR | _O_APPEND | _O_BINARY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fault = EntryFault(path, true);
        if (fault == FILE_FAILURE_NONE && MarkedReadOnly(path))
            fault = FILE_FAILURE_NO_PERMISSION;
        if (fault != FILE_FAILURE_NONE)
            return -1;
        fd = _wopen(path.c_str(), _O_RDWR | _O_APPEND | _O_BINARY);
    }
    if (fd < 0)
        fault = ErrnoFault(errno);
    return fd;
}
// Regular and of one name (Wine and Windows tell the links by handle).
int DescriptorFault(int fd, long long &size) {
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
        return FILE_FAILURE_NOT_A_FILE;
    size = st.st_size;
    BY_HANDLE_FILE_INFORMATION info;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1)
        return FILE_FAILURE_HARD_LINKS;
    return FILE_FAILURE_NONE;
}
long long ReadAt(int fd, char *bytes, long long count, long long offset) {
    if (_lseeki64(fd, offset, SEEK_SET) != offset)
        return -1;
    return _read(fd, bytes, static_cast<unsigned int>(count));
}
long long WriteOnce(int fd, const char *bytes, long long count) {
    return _write(fd, bytes, static_cast<unsigned int>(count));
}
bool TruncateTo(int fd, long long size) {
    return _chsize_s(fd, size) == 0;
}
bool SyncDescriptor(int fd) {
    return _commit(fd) == 0;
}
void CloseDescriptor(int fd) {
    _close(fd);
}
void RemoveFile(const fs::path &path) {
    _wunlink(path.c_str());
}
// Gives `temp` the name `target` unless that name exists: 1, 0 taken, -1 failed.
// The C library's rename never replaces an existing file here.
int MoveIntoFreeName(const fs::path &temp, const fs::path &target) {
    if (_wrename(temp.c_str(), target.c_str()) == 0)
        return 1;
    std::error_code ec;
    return fs::exists(fs::symlink_status(target, ec)) ? 0 : -1;
}
// Locks: the lock file's handle, locked whole with LockFileEx.
using LockNative = HANDLE;
const LockNative kNoLock = INVALID_HANDLE_VALUE;
LockNative OpenLockFile(const fs::path &path, int &fault) {
    fault = EntryFault(path, false);
    if (fault != FILE_FAILURE_NONE)
        return kNoLock;
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        fault = error == ERROR_ACCESS_DENIED    ? FILE_FAILURE_NO_PERMISSION
                : error == ERROR_PATH_NOT_FOUND ? FILE_FAILURE_NO_FOLDER
                                                : FILE_FAILURE_OTHER;
        return kNoLock;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        CloseHandle(h);
        fault = FILE_FAILURE_NOT_A_FILE;
        return kNoLock;
    }
    return h;
}
bool TryLock(LockNative lock) {
    OVERLAPPED whole = {};
    return LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                      &whole) != 0;
}
bool StillAtName(LockNative, const fs::path &) {
    return true; // an open file's name cannot be removed or replaced here while it is open
}
void CloseLock(LockNative lock) {
    CloseHandle(lock); // releases its lock
}
#else
constexpr bool kWindows = false;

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
std::FILE *CreateExclusive(const fs::path &path) {
    return std::fopen(path.c_str(), "wbx");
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

// Of a descriptor just opened: a regular file, with one name when it is to
// be rewritten.
int DescriptorFault(int fd, long long &size, bool rewritten) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return FILE_FAILURE_NOT_A_FILE;
    size = static_cast<long long>(st.st_size);
    return rewritten && st.st_nlink > 1 ? FILE_FAILURE_HARD_LINKS : FILE_FAILURE_NONE;
}
int DescriptorFault(int fd, long long &size) {
    return DescriptorFault(fd, size, true);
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
    fault = DescriptorFault(fd, size, false);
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
using LockNative = int;
constexpr LockNative kNoLock = -1;
LockNative OpenLockFile(const fs::path &path, int &fault) {
    // Read-only: flock needs no more, so a lock file that another user's
    // station created is taken as well.
    const int fd =
        open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        fault = ErrnoFault(errno);
        return kNoLock;
    }
    long long size = 0;
    fault = DescriptorFault(fd, size, false); // never written: another name for it does no harm
    if (fault != FILE_FAILURE_NONE) {
        close(fd);
        return kNoLock;
    }
    return fd;
}
bool TryLock(LockNative lock) {
    int result;
    do
        result = flock(lock, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}
// The file locked is the one at the name (not one removed from it meanwhile).
bool StillAtName(LockNative lock, const fs::path &path) {
    struct stat held, atName;
    return fstat(lock, &held) == 0 && lstat(path.c_str(), &atName) == 0 && held.st_dev == atName.st_dev &&
           held.st_ino == atName.st_ino;
}
void CloseLock(LockNative lock) {
    close(lock); // releases its flock
}
#endif

constexpr char kSeparator = kWindows ? '\\' : '/';

struct FileSlot {
    std::FILE *stream = nullptr;
    int mode = 0;
    bool failed = false; // a write fell short: the close must not replace the file
    fs::path target;     // write handles: the file that the close replaces
    fs::path temp;       // write handles: where the new content goes meanwhile
};

constexpr int kMaxOpenFiles = 16;
FileSlot openFiles[kMaxOpenFiles];

FileSlot *Slot(int handle, int mode) {
    if (handle < 0 || handle >= kMaxOpenFiles || openFiles[handle].stream == nullptr ||
        openFiles[handle].mode != mode)
        return nullptr;
    return &openFiles[handle];
}

int FreeSlot() {
    for (int i = 0; i < kMaxOpenFiles; i++)
        if (openFiles[i].stream == nullptr)
            return i;
    return -1;
}

// The file that a write replaces: the name itself, never a link's target.
bool ResolveTarget(const char *path, fs::path &target) {
    target = PathOf(path);
    return !target.empty();
}

// A missing target may be created; an existing one must be a regular file
// of one name, not a link, that we may write: a read-only file is never
// replaced behind its back. Returns FILE_FAILURE_NONE or why not.
int ReplaceFault(const fs::path &target, bool &exists) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(target, ec);
    exists = fs::exists(st);
    if (!exists)
        return st.type() == fs::file_type::not_found ? FILE_FAILURE_NONE : FILE_FAILURE_OTHER;
    const int fault = EntryFault(target, true);
    if (fault != FILE_FAILURE_NONE)
        return fault;
    if (MarkedReadOnly(target))
        return FILE_FAILURE_NO_PERMISSION;
    std::FILE *probe = OpenStream(target, "r+b"); // opens without changing a byte
    if (probe == nullptr)
        return ErrnoFault(errno);
    std::fclose(probe);
    return FILE_FAILURE_NONE;
}

// A fresh temporary file beside `target` (never one that exists already,
// such as one left by a killed process).
std::FILE *CreateTemp(const fs::path &target, fs::path &temp) {
    static unsigned long long counter = 0;
    for (int attempt = 0; attempt < 8; attempt++) {
        unsigned long long tag =
            static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (++counter * 0x9E3779B97F4A7C15ull);
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", tag & 0xFFFFFFFFFFFFull);
        temp = target;
        temp.replace_filename(fs::path(".").native() + target.filename().native() +
                              fs::path(suffix).native());
        std::FILE *stream = CreateExclusive(temp);
        if (stream != nullptr)
            return stream;
    }
    return nullptr;
}

// A path as the UTF-8 text that the operator reads.
std::string PathText(const fs::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void Release(FileSlot &file) {
    file = FileSlot{};
}

int CloseWriteHandle(FileSlot &file) {
    const std::string name = PathText(file.target);
    int fault = file.failed || std::fflush(file.stream) != 0 ? FILE_FAILURE_SHORT_WRITE : FILE_FAILURE_NONE;
    bool exists = false;
    if (fault == FILE_FAILURE_NONE)
        fault = ReplaceFault(file.target, exists);
    std::error_code ec;
    if (fault == FILE_FAILURE_NONE && exists) {
        fs::permissions(file.temp, fs::status(file.target, ec).permissions(), ec);
        if (ec)
            fault = FILE_FAILURE_OTHER;
        CopyOwner(file.target, file.stream);
    }
    if (fault == FILE_FAILURE_NONE && !SyncToDisk(file.stream))
        fault = FILE_FAILURE_SHORT_WRITE;
    if (std::fclose(file.stream) != 0 && fault == FILE_FAILURE_NONE)
        fault = FILE_FAILURE_SHORT_WRITE;
    if (fault == FILE_FAILURE_NONE) {
        fs::rename(file.temp, file.target, ec);
        if (ec)
            fault = FILE_FAILURE_OTHER;
    }
    if (fault == FILE_FAILURE_NONE)
        SyncDirectory(file.target.parent_path());
    else
        fs::remove(file.temp, ec);
    Release(file);
    return fault == FILE_FAILURE_NONE ? 0 : Fail(fault, name);
}

// Lock handles: the lock file's descriptor (or handle), -1 when free.
constexpr int kMaxLocks = 4;
LockNative locks[kMaxLocks] = {kNoLock, kNoLock, kNoLock, kNoLock};

} // namespace

int GetDir(std::string &dir) {
    std::error_code ec;
    fs::path current = fs::current_path(ec);
    if (ec) {
        dir.clear();
        return -1;
    }
    const std::u8string text = current.u8string();
    dir.assign(text.begin(), text.end());
    while (!dir.empty() && (dir.back() == '/' || dir.back() == kSeparator))
        dir.pop_back();
    return 0;
}

char PathSeparator(void) {
    return kSeparator;
}

int FileExists(const char *path, long long *size) {
    if (path == nullptr || *path == '\0')
        return 0;
    const fs::path file = PathOf(path);
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec))
        return 0;
    std::uintmax_t bytes = fs::file_size(file, ec);
    if (ec)
        return 0;
    if (size != nullptr)
        *size = static_cast<long long>(bytes);
    return 1;
}

int CVI_OpenFile(const char *path, int mode) {
    int handle = FreeSlot();
    if (path == nullptr || *path == '\0' || handle < 0)
        return Fail(FILE_FAILURE_OTHER, path != nullptr ? path : "");
    FileSlot &file = openFiles[handle];
    int fault = FILE_FAILURE_OTHER;
    if (mode == VAL_READ_ONLY) {
        const fs::path source = PathOf(path);
        file.stream = source.empty() ? nullptr : OpenForReading(source, fault);
    } else if (mode == VAL_WRITE_TRUNCATE) {
        bool exists = false;
        if (!ResolveTarget(path, file.target) ||
            (fault = ReplaceFault(file.target, exists)) != FILE_FAILURE_NONE) {
            Release(file);
            return Fail(fault, path);
        }
        file.stream = CreateTemp(file.target, file.temp);
        if (file.stream == nullptr)
            fault = ErrnoFault(errno);
    }
    if (file.stream == nullptr) {
        Release(file);
        return Fail(fault, path);
    }
    file.mode = mode;
    return handle;
}

long long CVI_ReadFile(int handle, char *buffer, long long count) {
    FileSlot *file = Slot(handle, VAL_READ_ONLY);
    if (file == nullptr || buffer == nullptr || count < 0)
        return -1;
    std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(count), file->stream);
    if (got == 0 && count > 0 && std::ferror(file->stream))
        return -1;
    return static_cast<long long>(got);
}

long long CVI_WriteFile(int handle, const char *buffer, long long count) {
    FileSlot *file = Slot(handle, VAL_WRITE_TRUNCATE);
    if (file == nullptr || buffer == nullptr || count < 0)
        return -1;
    std::size_t put = std::fwrite(buffer, 1, static_cast<std::size_t>(count), file->stream);
    if (put != static_cast<std::size_t>(count))
        file->failed = true;
    if (put == 0 && count > 0)
        return -1;
    return static_cast<long long>(put);
}

int CVI_CloseFile(int handle) {
    if (Slot(handle, VAL_WRITE_TRUNCATE) != nullptr)
        return CloseWriteHandle(openFiles[handle]);
    FileSlot *file = Slot(handle, VAL_READ_ONLY);
    if (file == nullptr)
        return -1;
    int result = std::fclose(file->stream) == 0 ? 0 : -1;
    Release(*file);
    return result;
}

int AppendToFile(const char *path, const char *bytes, long long count, const char *headerIfNew) {
    if (path == nullptr || *path == '\0' || bytes == nullptr || count < 0)
        return Fail(FILE_FAILURE_OTHER, path != nullptr ? path : "");
    const std::string header = headerIfNew != nullptr ? headerIfNew : "";
    if (count > INT_MAX - static_cast<long long>(header.size()) - 2)
        return Fail(FILE_FAILURE_OTHER, path);
    const fs::path file = PathOf(path);
    if (file.empty())
        return Fail(FILE_FAILURE_OTHER, path);
    bool created = false;
    int fault = FILE_FAILURE_NONE;
    const int fd = OpenForAppend(file, created, fault);
    if (fd < 0)
        return Fail(fault, path);
    long long before = 0;
    fault = DescriptorFault(fd, before);
    if (fault != FILE_FAILURE_NONE) {
        CloseDescriptor(fd);
        if (created)
            RemoveFile(file);
        return Fail(fault, path);
    }
    // One write: the header, a line end that a hand-edited last line lacked,
    // and the bytes never land apart.
    std::string piece = before == 0 ? header : std::string();
    char last = '\n';
    if (before > 0 && ReadAt(fd, &last, 1, before - 1) != 1)
        fault = FILE_FAILURE_OTHER;
    if (last != '\n' && last != '\r')
        piece += "\r\n";
    else if (last == '\r')
        piece += '\n';
    piece.append(bytes, static_cast<std::size_t>(count));
    const long long size = static_cast<long long>(piece.size());
    long long put = 0;
    if (fault == FILE_FAILURE_NONE && size > 0) {
        put = WriteOnce(fd, piece.data(), size);
        if (put != size)
            fault = put < 0 ? ErrnoFault(errno) : FILE_FAILURE_SHORT_WRITE;
    }
    if (fault == FILE_FAILURE_NONE && !SyncDescriptor(fd))
        fault = FILE_FAILURE_SHORT_WRITE;
    if (fault != FILE_FAILURE_NONE) {
        // Cut back only what this call wrote: a file that holds anything
        // more (another writer that took no lock) keeps every byte.
        long long now = 0;
        if (DescriptorFault(fd, now) == FILE_FAILURE_NONE && now == before + (put > 0 ? put : 0) &&
            now != before && !TruncateTo(fd, before)) {
            // Nothing more can take the short write back (an append-only
            // file, an I/O error); the call fails all the same.
        }
    }
    CloseDescriptor(fd);
    if (fault != FILE_FAILURE_NONE && created)
        RemoveFile(file);
    return fault == FILE_FAILURE_NONE ? 1 : Fail(fault, path);
}

int TakeFileLock(const char *path, int waitMilliseconds) {
    if (path == nullptr || *path == '\0')
        return Fail(FILE_FAILURE_OTHER, path != nullptr ? path : "");
    int handle = 0;
    while (handle < kMaxLocks && locks[handle] != kNoLock)
        handle++;
    if (handle == kMaxLocks)
        return Fail(FILE_FAILURE_OTHER, path);
    const fs::path file = PathOf(path);
    if (file.empty())
        return Fail(FILE_FAILURE_OTHER, path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        int fault = FILE_FAILURE_NONE;
        LockNative lock = OpenLockFile(file, fault);
        if (lock == kNoLock)
            return Fail(fault, path);
        if (TryLock(lock)) {
            if (StillAtName(lock, file)) {
                locks[handle] = lock;
                return handle;
            }
            CloseLock(lock); // removed or replaced meanwhile: lock the one there now
            continue;
        }
        CloseLock(lock);
        if (std::chrono::steady_clock::now() >= deadline)
            return Fail(FILE_FAILURE_LOCKED, path);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int ReleaseFileLock(int handle) {
    if (handle < 0 || handle >= kMaxLocks || locks[handle] == kNoLock)
        return -1;
    CloseLock(locks[handle]);
    locks[handle] = kNoLock;
    return 0;
}

int FileFailureKind(void) {
    return lastFailure;
}

void ClearFileFailure(void) {
    lastFailure = FILE_FAILURE_NONE;
    lastFailurePath.clear();
}

std::string FileFailureText(void) {
    const int kind = lastFailure >= 0 && lastFailure < static_cast<int>(std::size(FILE_FAILURE_TEXTS))
                         ? lastFailure
                         : FILE_FAILURE_OTHER;
    const char *format = FILE_FAILURE_TEXTS[kind];
    const char *at = std::strstr(format, "%s");
    return std::string(format, at) + lastFailurePath + std::string(at + 2);
}

int DirectoryStatus(const char *path) {
    if (path == nullptr || *path == '\0')
        return DIR_MISSING;
    std::error_code ec;
    const fs::path directory = PathOf(path);
    const fs::file_status st = fs::status(directory, ec);
    if (!fs::exists(st))
        return DIR_MISSING;
    if (!fs::is_directory(st))
        return DIR_NOT_A_DIRECTORY;
    fs::path probe;
    std::FILE *stream = CreateTemp(directory / "qmg2-write-check", probe);
    if (stream == nullptr)
        return DIR_NOT_WRITABLE;
    std::fclose(stream);
    fs::remove(probe, ec);
    return DIR_WRITABLE;
}

int CreateNewFile(const char *path, const char *bytes, long long count) {
    if (path == nullptr || *path == '\0' || bytes == nullptr || count < 0)
        return Fail(FILE_FAILURE_OTHER, path != nullptr ? path : "");
    const fs::path target = PathOf(path);
    if (target.empty())
        return Fail(FILE_FAILURE_OTHER, path);
    std::error_code ec;
    const fs::file_status existing = fs::symlink_status(target, ec);
    if (fs::exists(existing))
        return 0;
    if (existing.type() != fs::file_type::not_found)
        return Fail(FILE_FAILURE_OTHER,
                    path); // cannot tell: e.g. a directory on the way that we may not search
    fs::path temp;
    std::FILE *stream = CreateTemp(target, temp);
    if (stream == nullptr)
        return Fail(ErrnoFault(errno), path);
    bool ok =
        std::fwrite(bytes, 1, static_cast<std::size_t>(count), stream) == static_cast<std::size_t>(count);
    ok = std::fflush(stream) == 0 && ok;
    ok = ok && SyncToDisk(stream);
    ok = std::fclose(stream) == 0 && ok;
    const int result = ok ? MoveIntoFreeName(temp, target) : -1;
    fs::remove(temp, ec); // after a link, the file lives on under its new name alone
    if (result == 1)
        SyncDirectory(target.parent_path());
    if (result < 0)
        return Fail(ok ? FILE_FAILURE_OTHER : FILE_FAILURE_SHORT_WRITE, path);
    return result;
}

int ListDirectoryNames(const char *directory, std::vector<std::string> &names) {
    names.clear();
    if (directory == nullptr || *directory == '\0')
        return -1;
    std::error_code ec;
    fs::directory_iterator it(PathOf(directory), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::u8string name = it->path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    if (ec) {
        names.clear();
        return Fail(kWindows ? FILE_FAILURE_OTHER : ErrnoFault(ec.value(), false), directory);
    }
    return 1;
}
