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

#include <string>
#include <vector>

// The process's current working directory, without a trailing separator
// (so the root directory gives ""). Returns 0, or a negative value (dir
// emptied) when it cannot be read, e.g. after the directory was removed.
int GetDir(std::string &dir);

// The separator between a directory and a file name on this platform:
// '\\' on Windows, '/' elsewhere.
char PathSeparator(void);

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
// directory. Through a link, the link's target is replaced.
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
// goes in front of the bytes, in the same write. A new file is created with
// the default permissions; its directory must exist. The bytes are synced to
// the disk before the call returns. One writer at a time is assumed: a
// short write is cut back to the size that the file had before it.
// Returns 1 when appended; -1 when not (bad arguments, the directory missing
// or not writable, `path` not a regular file, a short write, the sync
// failed): the file is then as it was, and one that this call created is
// removed again; only when cutting the short write back fails as well (an
// append-only file, an I/O error) does an existing file keep its bytes.
int AppendToFile(const char *path, const char *bytes, long long count, const char *headerIfNew);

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

// The names (without directory) of the entries of `directory`, in no order.
// Returns 1, or -1 (names emptied) when the directory cannot be read.
int ListDirectoryNames(const char *directory, std::vector<std::string> &names);
