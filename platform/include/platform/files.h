// files.h - the working directory and binary files.
//
// Plain C++ (std::filesystem and stdio); shared by every platform. Nothing
// here translates line ends. Not thread-safe: one thread uses it.
//
// Paths are UTF-8 text, and GetDir reports the directory so. On Windows they
// go through the wide-character API (any letter works, not only those of the
// ANSI code page); a path that is not valid UTF-8 is taken in the ANSI code
// page there, as a settings file saved by an older editor may hold it.
#pragma once

#include "platform/translation.h"

#include <cstddef>
#include <string>
#include <vector>

// The process's current working directory, without a trailing separator
// (so the root directory gives ""). Returns 0, or a negative value (dir
// emptied) when it cannot be read, e.g. after the directory was removed.
int GetDir(std::string &dir);

// The separator between a directory and a file name on this platform:
// '\\' on Windows, '/' elsewhere.
char PathSeparator(void);

// The path of `fileName` in `directory` with the platform's separator
// between them (none added when the directory ends in one). Returns 1, or
// -1 when it does not fit in `size`.
int PathIn(char *out, size_t size, const char *directory, const char *fileName);

// Why the last operation of this module that failed did, with the file it
// was about; each failing call sets it (FILE_FAILURE_NONE after a success is
// not promised: read it right after a failure). The kinds:
inline constexpr int FILE_FAILURE_NONE = 0;
inline constexpr int FILE_FAILURE_LINK = 1;          // the name is a symbolic link: never followed
inline constexpr int FILE_FAILURE_HARD_LINKS = 2;    // the file has more than one name: never rewritten
inline constexpr int FILE_FAILURE_NOT_A_FILE = 3;    // a folder, a FIFO, a device
inline constexpr int FILE_FAILURE_NO_PERMISSION = 4; // read-only, or its folder may not be written
inline constexpr int FILE_FAILURE_NO_FOLDER = 5;     // its folder does not exist
inline constexpr int FILE_FAILURE_SHORT_WRITE = 6;   // not every byte went in (a full disk, a size limit)
inline constexpr int FILE_FAILURE_LOCKED = 7;        // a lock that another process kept holding
inline constexpr int FILE_FAILURE_MISSING = 8;       // no file by that name
inline constexpr int FILE_FAILURE_OTHER = 9;         // any other error of the system
// What the operator reads, by kind; %s is the file's path (marked for the
// translations, platform/translation.h).
inline constexpr const char *FILE_FAILURE_TEXTS[] = {
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s: no fault."),
    QT_TRANSLATE_NOOP("QMGen2Texts",
                      "%s is a symbolic link; the program does not read or write through links."),
    QT_TRANSLATE_NOOP("QMGen2Texts",
                      "%s has more than one name (hard links); the program does not rewrite it."),
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s is not a regular file."),
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s may not be written (read-only, or no permission in its folder)."),
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s cannot be written: its folder does not exist."),
    QT_TRANSLATE_NOOP("QMGen2Texts",
                      "%s could not be written whole (the disk may be full); it keeps its old content."),
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s is held by another station; try again."),
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s does not exist."),
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s could not be opened, read or written."),
};
int FileFailureKind(void);
// Back to FILE_FAILURE_NONE: a caller that wants to tell a failure of its own
// from one of this module's clears it first.
void ClearFileFailure(void);
// The text of the last failure with its path filled in.
std::string FileFailureText(void);

// 1 when `path` names an existing regular file (links followed); *size then
// receives its size in bytes (size may be null). 0 otherwise (missing, a
// directory, unreadable metadata).
int FileExists(const char *path, long long *size);

inline constexpr int VAL_READ_ONLY = 1;      // open an existing file for reading, binary
inline constexpr int VAL_WRITE_TRUNCATE = 2; // replace the file's content, binary

// Returns a handle (>= 0) or -1. At most 16 handles are open at once.
// A VAL_WRITE_TRUNCATE handle writes into a temporary file beside `path`;
// CVI_CloseFile puts it in the file's place in one step, so the old content
// stays whole until then and a crash or a full disk never leaves a
// half-written file. The open fails (-1) when the file exists but is not a
// regular file or cannot be written, or when no file can be created in its
// directory. Neither mode goes through a symbolic link at `path`, and a
// file with more than one name (hard links) is not replaced: the open fails
// and FileFailureKind tells why.
int CVI_OpenFile(const char *path, int mode);

// Returns the number of bytes read / written, or -1 (bad handle or mode,
// or nothing could be transferred). A short write makes the close fail.
long long CVI_ReadFile(int handle, char *buffer, long long count);
long long CVI_WriteFile(int handle, const char *buffer, long long count);

// Closes the handle. For a write handle: 0 when the new content replaced the
// file (which keeps its permission bits), -1 when it did not (the old file is
// then unchanged and the temporary file removed).
int CVI_CloseFile(int handle);

// Appends `count` bytes to the file `path` in one piece, for records that
// grow by whole rows: afterwards the file holds its old content followed by
// all of the bytes, or its old content alone (a short write is cut off
// again); bytes already in the file are never rewritten. When the file does
// not exist yet or is empty, `headerIfNew` (NUL-terminated; null for none)
// goes in front of the bytes, in the same write; when its last line has no
// line end, CR LF goes in front of them, so a row is never glued to it. A
// new file is created with the default permissions; its directory must
// exist. The bytes are synced to the disk before the call returns. Writers
// that share the file take a lock around the call (TakeFileLock); a short
// write is cut back only while the file holds exactly the old content and
// this call's bytes, so bytes that another process wrote are never removed.
// A link at `path`, or a file with more than one name, is refused.
// Returns 1 when appended; -1 when not (bad arguments, the directory missing
// or not writable, `path` not a regular file, a short write, the sync
// failed): the file is then as it was, and one that this call created is
// removed again; only when cutting the short write back fails as well (an
// append-only file, an I/O error) does an existing file keep its bytes.
int AppendToFile(const char *path, const char *bytes, long long count, const char *headerIfNew);

// An exclusive lock for a moment of work on files that several processes
// (stations sharing a folder) change: the lock file `path` is created when
// missing (never through a link; its content is never read or written),
// and flock (Linux) or LockFileEx (Windows) on it is taken, waiting at most
// `waitMilliseconds` for another holder. The kernel releases it when its
// holder dies. Returns a handle (>= 0), or -1 (FileFailureKind tells why;
// FILE_FAILURE_LOCKED when another process kept it).
int TakeFileLock(const char *path, int waitMilliseconds);
// Releases a lock taken above. Returns 0, or -1 for a handle that is none.
int ReleaseFileLock(int handle);

// What DirectoryStatus finds at a path.
inline constexpr int DIR_WRITABLE = 1;         // a directory in which a new file can be created
inline constexpr int DIR_MISSING = 0;          // nothing there (or a dangling link)
inline constexpr int DIR_NOT_A_DIRECTORY = -2; // something else: a file, a device
inline constexpr int DIR_NOT_WRITABLE = -3;    // a directory, but no file can be created in it

// Checks `path` (a relative one counts from the working directory; links
// are followed) by creating and removing a small hidden file in it, which
// is what permissions, access lists and read-only disks all answer to.
// Returns one of DIR_*; an empty or null path is DIR_MISSING.
int DirectoryStatus(const char *path);

// Creates the file `path` with `count` bytes, never replacing anything: the
// bytes go into a temporary file beside it, are synced to the disk, and are
// then put under `path` in one step that fails when a file (or any other
// entry) by that name exists already, also one that another process made a
// moment before. Its directory must exist. Returns 1 when the file was
// created; 0 when the name was taken (nothing changed); -1 when it could not
// be written (bad arguments, the directory missing or not writable, the disk
// full): no file and no temporary file is left behind in either case.
int CreateNewFile(const char *path, const char *bytes, long long count);

// As CreateNewFile, for a secret (a station's key): the file may be read
// and written by its owner alone (mode 0600 on Linux; on Windows an access
// list that grants this user alone), set before any byte goes in.
int CreatePrivateFile(const char *path, const char *bytes, long long count);

// Of the regular file `path` (a link is refused): 1 when no user but its
// owner, this process's user, may read it; 0 when another may; -1 when it
// is missing or that cannot be told (FileFailureKind says why).
int FileIsPrivate(const char *path);

// Removes the regular file `path` (a link or anything else is refused, not
// followed), durably. Returns 1 removed, 0 there was none, -1 not removed.
int RemoveNamedFile(const char *path);

// The names (without directory) of the entries of `directory`, in no order.
// Returns 1, or -1 (names emptied) when the directory cannot be read.
int ListDirectoryNames(const char *directory, std::vector<std::string> &names);
