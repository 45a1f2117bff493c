// CallShim.h - a shim between a test program and the C library's file calls
// (Linux): a shared library that a test links, so that its fsync, fdatasync,
// rename, renameat, renameat2, link, linkat and write stand in front of the
// C library's for the whole process, the C++ library's std::filesystem
// included. It lets every call through unchanged; a test may watch a folder
// to see which of them were made there and in which order, and may put a
// step of its own in front of one of them (a slow step: a second writer
// acts in the gap).
//
// The calls made while a gap's step runs are neither recorded nor held up.
// Stdio's own writes (fwrite) go to the system inside the C library and are
// not seen. One thread at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace callshim {

// From now on, records the calls that name a path in `folder` or below (a
// descriptor's call by the file it has open), forgetting earlier ones.
void Watch(const std::string &folder);

// The calls recorded since Watch, in order, one text each, paths absolute
// with their folders' links resolved:
//   "fsync PATH"   (fdatasync as well)
//   "rename FROM TO"   (renameat and renameat2 as well)
//   "link FROM TO"   (linkat as well)
//   "write PATH"
std::vector<std::string> Calls();

// Once, at the next call `call` whose path (the new name for rename and
// link) in the watched folder has a file name that begins with `name`, runs
// `step` with that path right before the call goes to the system: the gap
// in which another station may change the folder. `call` is "rename",
// "link" or "write", each counting its kin as above, or "name" for either
// of rename and link (whichever gives a file its name). For "write",
// `keepBytes` >= 0 makes that write fall short (at most that many bytes go
// in, as on a full disk), and `step` runs right after it instead. A step
// may set the next one; it is forgotten once it has run, and by Watch and
// Stop.
void AtNext(const std::string &call, const std::string &name,
            std::function<void(const std::string &path)> step, long long keepBytes = -1);

// How many steps of AtNext have run since Watch.
int StepsRun();

// Records nothing more and forgets any step.
void Stop();

} // namespace callshim
