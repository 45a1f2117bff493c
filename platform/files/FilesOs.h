// FilesOs.h - what the file layer (Files.cpp) takes from the operating
// system. One file per system implements it, FilesLinux.cpp and
// FilesWindows.cpp; a build compiles its own system's (CMakeLists.txt).
//
// Every function that can be refused reports why as a FILE_FAILURE_* kind
// (platform/files.h) in `fault`, FILE_FAILURE_NONE when it succeeded.
// Paths are the system's own (fs::path, wide on Windows); descriptors are
// the C library's.
#pragma once

#include "platform/files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace filesos {

namespace fs = std::filesystem;

// The separator of the working directory's text (GetDir, PathSeparator).
extern const char separator;

// A path as the system's, from the UTF-8 text the program holds; empty
// when the text converts to nothing.
fs::path PathOf(const char *path);

// The system marks the file read-only apart from its permissions: it is
// never written.
bool MarkedReadOnly(const fs::path &path);

std::FILE *OpenStream(const fs::path &path, const char *mode);
// A new file for writing, binary; fails when the name exists. `ownerOnly`:
// from its creation on, no user but its owner may open it (mode 0600 on
// Linux; on Windows an access list that grants this user alone, inherited
// from nothing).
std::FILE *CreateExclusive(const fs::path &path, bool ownerOnly = false);
bool SyncToDisk(std::FILE *stream);
// Makes a rename in `dir` survive a power cut, where the system needs that.
void SyncDirectory(const fs::path &dir);
// Gives `to` the owner of `from` where the system and our rights allow.
void CopyOwner(const fs::path &from, std::FILE *to);

// What stands at `path` itself, a link not followed: FILE_FAILURE_NONE for
// a regular file (of one name when it is `rewritten`) or nothing there,
// else why it is refused.
int EntryFault(const fs::path &path, bool rewritten);

// Reading: an existing regular file, never through a link.
std::FILE *OpenForReading(const fs::path &path, int &fault);

// Appending: a descriptor for reading and for writes at the file's end,
// never through a link. `created` tells whether this open made the file.
int OpenForAppend(const fs::path &path, bool &created, int &fault);
// Of an open descriptor: a regular file of one name; its size in `size`.
int DescriptorFault(int fd, long long &size);
long long ReadAt(int fd, char *bytes, long long count, long long offset); // -1 failed
long long WriteOnce(int fd, const char *bytes, long long count);          // -1 failed
bool TruncateTo(int fd, long long size);
bool SyncDescriptor(int fd);
void CloseDescriptor(int fd);
void RemoveFile(const fs::path &path);

// Of the regular file `path`: 1 when no user but its owner, this process's
// user, may read it; 0 when another may; -1 when that cannot be told.
int OwnerOnly(const fs::path &path);

// Gives `temp` the name `target` unless that name exists: 1, 0 taken, -1 failed.
int MoveIntoFreeName(const fs::path &temp, const fs::path &target);

// Locks: the system's handle of an open lock file, noLock when none.
using LockHandle = std::intptr_t;
inline constexpr LockHandle noLock = -1;
LockHandle OpenLockFile(const fs::path &path, int &fault);
bool TryLock(LockHandle lock); // exclusive, without waiting
// The file locked is the one at the name (not one removed from it meanwhile).
bool StillAtName(LockHandle lock, const fs::path &path);
void CloseLock(LockHandle lock); // releases its lock

// The kind of a failed directory listing, from its error.
int ListingFault(const std::error_code &error);

// The kind of errors that the system alone has (FILE_FAILURE_OTHER for
// any other): called by ErrnoFault.
int SystemErrnoFault(int error);

// The kind of a failed open or write, from its errno; `creating` says that
// a missing entry means a missing folder.
inline int ErrnoFault(int error, bool creating = true) {
    switch (error) {
    case ELOOP:
    case EMLINK: // what some systems give for O_NOFOLLOW on a link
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
        return FILE_FAILURE_SHORT_WRITE;
    default:
        return SystemErrnoFault(error);
    }
}

} // namespace filesos
