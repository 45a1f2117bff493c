// files.h - the working directory and binary files.
//
// Plain C++ (std::filesystem and stdio); shared by every platform.
#pragma once

#include <string>

// The process's current working directory, without a trailing separator.
// Returns 0, or a negative value (dir emptied) when it cannot be read.
int GetDir(std::string &dir);

// The separator between a directory and a file name on this platform.
char PathSeparator(void);

// 1 when `path` names an existing regular file; *size then receives its size
// in bytes. 0 otherwise (missing, a directory, unreadable metadata).
int FileExists(const char *path, long long *size);

inline constexpr int VAL_READ_ONLY = 1;      // open an existing file for reading, binary
inline constexpr int VAL_WRITE_TRUNCATE = 2; // replace the file's content, binary

// Returns a handle (>= 0) or -1. A VAL_WRITE_TRUNCATE handle writes into a
// temporary file beside `path`; CVI_CloseFile puts it in the file's place in
// one step, so the old content stays whole until then and a crash or a full
// disk never leaves a half-written file.
int CVI_OpenFile(const char *path, int mode);

// Returns the number of bytes read / written, or -1.
long long CVI_ReadFile(int handle, char *buffer, long long count);
long long CVI_WriteFile(int handle, const char *buffer, long long count);

// Closes the handle. For a write handle: 0 when the new content replaced the
// file, -1 when it did not (the old file is then unchanged).
int CVI_CloseFile(int handle);
