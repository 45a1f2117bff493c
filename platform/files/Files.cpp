// Files.cpp - the working directory and binary files, on std::filesystem and
// stdio; what the systems do differently is FilesOs.h's.
//
// Invariants: a handle is an index into a small fixed table, and a slot is
// free while its stream is null. A write handle's stream is a temporary file
// in the target's own directory; the target itself is touched only by the
// rename in CVI_CloseFile, so at every moment it holds either its old or its
// whole new content. Nothing here translates line ends. Paths are UTF-8
// text, made the system's own by PathOf (on Windows wide-character, so that
// a directory outside the ANSI code page works too).

#include "platform/files.h"

#include "FilesOs.h"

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

using namespace filesos;

namespace {

int lastFailure = FILE_FAILURE_NONE;
std::string lastFailurePath;

// Records why the operation on `path` failed; returns -1 for the caller.
int Fail(int kind, const std::string &path) {
    lastFailure = kind;
    lastFailurePath = path;
    return -1;
}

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
std::FILE *CreateTemp(const fs::path &target, fs::path &temp, bool ownerOnly = false) {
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
        std::FILE *stream = CreateExclusive(temp, ownerOnly);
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

// Lock handles: the system's handle of the lock file, noLock when free.
constexpr int kMaxLocks = 4;
LockHandle locks[kMaxLocks] = {noLock, noLock, noLock, noLock};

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
    while (!dir.empty() && (dir.back() == '/' || dir.back() == separator))
        dir.pop_back();
    return 0;
}

char PathSeparator(void) {
    return separator;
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
    while (handle < kMaxLocks && locks[handle] != noLock)
        handle++;
    if (handle == kMaxLocks)
        return Fail(FILE_FAILURE_OTHER, path);
    const fs::path file = PathOf(path);
    if (file.empty())
        return Fail(FILE_FAILURE_OTHER, path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        int fault = FILE_FAILURE_NONE;
        LockHandle lock = OpenLockFile(file, fault);
        if (lock == noLock)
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
    if (handle < 0 || handle >= kMaxLocks || locks[handle] == noLock)
        return -1;
    CloseLock(locks[handle]);
    locks[handle] = noLock;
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

namespace {

int CreateFileOnce(const char *path, const char *bytes, long long count, bool ownerOnly) {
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
    std::FILE *stream = CreateTemp(target, temp, ownerOnly);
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

} // namespace

int CreateNewFile(const char *path, const char *bytes, long long count) {
    return CreateFileOnce(path, bytes, count, false);
}

int CreatePrivateFile(const char *path, const char *bytes, long long count) {
    return CreateFileOnce(path, bytes, count, true);
}

int FileIsPrivate(const char *path) {
    const fs::path file = PathOf(path != nullptr ? path : "");
    if (file.empty())
        return Fail(FILE_FAILURE_OTHER, path != nullptr ? path : "");
    const int fault = EntryFault(file, false);
    if (fault != FILE_FAILURE_NONE)
        return Fail(fault, path);
    const int only = OwnerOnly(file);
    return only < 0 ? Fail(FILE_FAILURE_OTHER, path) : only;
}

int RemoveNamedFile(const char *path) {
    const fs::path file = PathOf(path != nullptr ? path : "");
    if (file.empty())
        return Fail(FILE_FAILURE_OTHER, path != nullptr ? path : "");
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (status.type() == fs::file_type::not_found)
        return 0;
    if (status.type() != fs::file_type::regular)
        return Fail(status.type() == fs::file_type::symlink ? FILE_FAILURE_LINK : FILE_FAILURE_NOT_A_FILE,
                    path);
    if (!fs::remove(file, ec))
        return Fail(ec ? ErrnoFault(ec.value()) : FILE_FAILURE_OTHER, path);
    SyncDirectory(file.parent_path());
    return 1;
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
        return Fail(ListingFault(ec), directory);
    }
    return 1;
}
