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
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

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

// Appending: an open descriptor with every write going to the file's end.
// `created` tells whether this open made the file.
int OpenForAppend(const fs::path &path, bool &created) {
    created = true;
    int fd =
        _wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_BINARY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        if (MarkedReadOnly(path))
            return -1;
        fd = _wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_BINARY);
    }
    return fd;
}
bool RegularFileSize(int fd, long long &size) {
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
        return false;
    size = st.st_size;
    return true;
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

// Non-blocking, so that a FIFO put in the file's place cannot hang the open;
// the regular-file test below then refuses it.
int OpenForAppend(const fs::path &path, bool &created) {
    created = true;
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    }
    return fd;
}
bool RegularFileSize(int fd, long long &size) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = static_cast<long long>(st.st_size);
    return true;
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

// The file that a write really replaces: through a link, the link's target,
// so that the link survives.
bool ResolveTarget(const char *path, fs::path &target) {
    std::error_code ec;
    target = PathOf(path);
    if (target.empty())
        return false;
    if (fs::is_symlink(target, ec)) {
        target = fs::weakly_canonical(target, ec);
        if (ec)
            return false;
    }
    return true;
}

// A missing target may be created; an existing one must be a regular file
// that we may write: a read-only file is never replaced behind its back.
bool Replaceable(const fs::path &target, bool &exists) {
    std::error_code ec;
    fs::file_status st = fs::status(target, ec);
    exists = fs::exists(st);
    if (!exists)
        return st.type() == fs::file_type::not_found;
    if (!fs::is_regular_file(st) || MarkedReadOnly(target))
        return false;
    std::FILE *probe = OpenStream(target, "r+b"); // opens without changing a byte
    if (probe == nullptr)
        return false;
    std::fclose(probe);
    return true;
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

void Release(FileSlot &file) {
    file = FileSlot{};
}

int CloseWriteHandle(FileSlot &file) {
    bool ok = !file.failed && std::fflush(file.stream) == 0;
    bool exists = false;
    ok = ok && Replaceable(file.target, exists);
    std::error_code ec;
    if (ok && exists) {
        fs::permissions(file.temp, fs::status(file.target, ec).permissions(), ec);
        ok = !ec;
        CopyOwner(file.target, file.stream);
    }
    ok = ok && SyncToDisk(file.stream);
    ok = std::fclose(file.stream) == 0 && ok;
    if (ok) {
        fs::rename(file.temp, file.target, ec);
        ok = !ec;
    }
    if (ok)
        SyncDirectory(file.target.parent_path());
    else
        fs::remove(file.temp, ec);
    Release(file);
    return ok ? 0 : -1;
}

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
        return -1;
    FileSlot &file = openFiles[handle];
    if (mode == VAL_READ_ONLY) {
        const fs::path source = PathOf(path);
        file.stream = source.empty() ? nullptr : OpenStream(source, "rb");
    } else if (mode == VAL_WRITE_TRUNCATE) {
        bool exists = false;
        if (!ResolveTarget(path, file.target) || !Replaceable(file.target, exists)) {
            Release(file);
            return -1;
        }
        file.stream = CreateTemp(file.target, file.temp);
    }
    if (file.stream == nullptr) {
        Release(file);
        return -1;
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
        return -1;
    const std::string header = headerIfNew != nullptr ? headerIfNew : "";
    if (count > INT_MAX - static_cast<long long>(header.size()))
        return -1;
    const fs::path file = PathOf(path);
    if (file.empty())
        return -1;
    bool created = false;
    const int fd = OpenForAppend(file, created);
    if (fd < 0)
        return -1;
    long long before = 0;
    if (!RegularFileSize(fd, before)) {
        CloseDescriptor(fd);
        if (created)
            RemoveFile(file);
        return -1;
    }
    // One write: the header and the bytes never land apart.
    std::string piece = before == 0 ? header : std::string();
    piece.append(bytes, static_cast<std::size_t>(count));
    const long long size = static_cast<long long>(piece.size());
    bool ok = size == 0 || WriteOnce(fd, piece.data(), size) == size;
    ok = ok && SyncDescriptor(fd);
    if (!ok && !TruncateTo(fd, before)) {
        // Nothing more can take the short write back (an append-only file,
        // an I/O error); the call fails all the same.
    }
    CloseDescriptor(fd);
    if (!ok && created)
        RemoveFile(file);
    return ok ? 1 : -1;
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
        return -1;
    const fs::path target = PathOf(path);
    if (target.empty())
        return -1;
    std::error_code ec;
    const fs::file_status existing = fs::symlink_status(target, ec);
    if (fs::exists(existing))
        return 0;
    if (existing.type() != fs::file_type::not_found)
        return -1; // cannot tell: e.g. a directory on the way that we may not search
    fs::path temp;
    std::FILE *stream = CreateTemp(target, temp);
    if (stream == nullptr)
        return -1;
    bool ok =
        std::fwrite(bytes, 1, static_cast<std::size_t>(count), stream) == static_cast<std::size_t>(count);
    ok = std::fflush(stream) == 0 && ok;
    ok = ok && SyncToDisk(stream);
    ok = std::fclose(stream) == 0 && ok;
    const int result = ok ? MoveIntoFreeName(temp, target) : -1;
    fs::remove(temp, ec); // after a link, the file lives on under its new name alone
    if (result == 1)
        SyncDirectory(target.parent_path());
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
        return -1;
    }
    return 1;
}
