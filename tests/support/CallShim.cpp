// CallShim.cpp - the file calls in front of the C library's (CallShim.h).
//
// Each stand-in finds the C library's own function with dlsym(RTLD_NEXT)
// and calls it; it looks at its arguments only while a folder is watched.
#include "CallShim.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace {

// Everything one watch knows. Watch replaces the whole of it with State{}, so the recorded calls,
// a waiting step and the count of steps run start again together.
struct State {
    std::string folder; // links resolved
    std::vector<std::string> calls;
    std::string stepCall;
    std::string stepName;
    std::function<void(const std::string &)> step;
    long long keepBytes = -1;
    int stepsRun = 0;
};

std::atomic<bool> watching{false};
// Set while a step runs, so that looking() is false for the step's own calls on this thread: they
// go straight to the system, are not recorded and cannot set off another step.
thread_local bool inStep = false;

State &state() {
    static State *s = new State; // never destroyed: writes may come after static destructors
    return *s;
}

template <typename F> F real(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The path with its folder's links resolved, as a descriptor's path reads
// (the file itself may not exist yet).
std::string canonical(const std::string &path) {
    const size_t slash = path.rfind('/');
    // For "/a/b/f" the folder is "/a/b"; for "/f" the slash is at 0 and substr would give an empty
    // text, so the root is named outright.
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    char resolved[PATH_MAX];
    if (slash == std::string::npos || realpath(folder.c_str(), resolved) == nullptr)
        return path;
    // The tail keeps its leading slash, so a folder that resolves to "/" adds nothing: "/f" stays
    // "/f" and does not become "//f".
    return (std::strcmp(resolved, "/") == 0 ? "" : std::string(resolved)) + path.substr(slash);
}

std::string absolute(const char *path) {
    // A null path becomes an empty text, which no watched folder matches; the C library's function
    // still gets the caller's null.
    if (path == nullptr)
        return {};
    if (path[0] == '/')
        return canonical(path);
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return path;
    return canonical(std::string(cwd) + "/" + path);
}

std::string absoluteAt(int dirfd, const char *path) {
    // As in the system's own *at calls, the descriptor counts only for a relative path; an
    // absolute path or AT_FDCWD needs no lookup.
    if (path == nullptr || path[0] == '/' || dirfd == AT_FDCWD)
        return absolute(path);
    char link[32], dir[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    // readlink writes no terminating NUL, so the text is built from the returned length.
    const ssize_t n = readlink(link, dir, sizeof dir - 1);
    if (n <= 0)
        return path;
    return canonical(std::string(dir, static_cast<size_t>(n)) + "/" + path);
}

std::string pathOf(int fd) {
    char link[32], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Compares whole path components: with folder "/tmp/a", the paths "/tmp/a" and "/tmp/a/f" match
// but "/tmp/ab" does not, because the character after the prefix must be a slash. An empty folder,
// the state before Watch, matches nothing.
bool under(const std::string &path, const std::string &folder) {
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

bool watched(const std::string &path) {
    return under(path, state().folder);
}

std::string nameOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the call is looked at: a folder watched and no step running.
bool looking() {
    return watching.load(std::memory_order_relaxed) && !inStep;
}

// Records the call when its path is watched; true when the step is due at it.
bool note(const char *call, const std::string &path, const std::string &text) {
    if (!watched(path))
        return false;
    State &s = state();
    s.calls.push_back(std::string(call) + " " + text);
    // "name" stands for rename and link together. An fsync may pass this test too, but syncCall
    // drops the result, so a sync is recorded and never runs a step.
    const bool kind = s.stepCall == call || (s.stepCall == "name" && std::strcmp(call, "write") != 0);
    // An empty stepName is the beginning of every file name, so it picks the next call of the
    // right kind.
    return s.step && kind && nameOf(path).starts_with(s.stepName);
}

void runStep(const std::string &path) {
    State &s = state();
    ++s.stepsRun;
    // The step is moved out and cleared before it runs, for it may call AtNext itself: the new
    // step then lands in an empty slot, is not wiped afterwards, and does not destroy the function
    // being executed.
    const std::function<void(const std::string &)> step = std::move(s.step);
    s.step = nullptr;
    inStep = true;
    step(path);
    inStep = false;
}

int syncCall(const char *name, int fd) {
    static const auto fsyncReal = real<int (*)(int)>("fsync");
    static const auto fdatasyncReal = real<int (*)(int)>("fdatasync");
    // Both kinds are recorded as "fsync"; `name` only picks which real function gets the
    // descriptor.
    if (looking())
        note("fsync", pathOf(fd), pathOf(fd));
    return std::strcmp(name, "fsync") == 0 ? fsyncReal(fd) : fdatasyncReal(fd);
}

// A new name for an existing file (rename, link): records it, and runs a
// due step before `go` does it.
template <typename Go> int naming(const char *call, const std::string &from, const std::string &to, Go go) {
    // The call is recorded before the system has done it, so a rename or link that then fails is
    // in the list as well. `go` holds the caller's own arguments; the resolved paths serve only
    // the record and the step.
    if (looking() && note(call, to, from + " " + to))
        runStep(to);
    return go();
}

} // namespace

namespace callshim {

void Watch(const std::string &folder) {
    State &s = state();
    s = State{};
    char resolved[PATH_MAX];
    // Descriptor paths from /proc have their links resolved, so the folder must be resolved too or
    // the prefix comparison would miss them. A folder that cannot be resolved is kept as given.
    s.folder = realpath(folder.c_str(), resolved) != nullptr ? resolved : folder;
    watching = true;
}

std::vector<std::string> Calls() {
    return state().calls;
}

// Replaces a step that is still waiting. Call it after Watch, which would wipe it.
void AtNext(const std::string &call, const std::string &name, std::function<void(const std::string &)> step,
            long long keepBytes) {
    State &s = state();
    s.stepCall = call;
    s.stepName = name;
    s.step = std::move(step);
    s.keepBytes = keepBytes;
}

int StepsRun() {
    return state().stepsRun;
}

// Clears the list too, so Calls() has to be read before Stop; the count from StepsRun() stays
// until the next Watch.
void Stop() {
    watching = false;
    State &s = state();
    s.step = nullptr;
    s.calls.clear();
}

} // namespace callshim

extern "C" {

int fsync(int fd) {
    return syncCall("fsync", fd);
}

int fdatasync(int fd) {
    return syncCall("fdatasync", fd);
}

int rename(const char *from, const char *to) {
    static const auto go = real<int (*)(const char *, const char *)>("rename");
    return naming("rename", absolute(from), absolute(to), [&] { return go(from, to); });
}

int renameat(int fromDir, const char *from, int toDir, const char *to) {
    static const auto go = real<int (*)(int, const char *, int, const char *)>("renameat");
    return naming("rename", absoluteAt(fromDir, from), absoluteAt(toDir, to),
                  [&] { return go(fromDir, from, toDir, to); });
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags) {
    static const auto go = real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    return naming("rename", absoluteAt(fromDir, from), absoluteAt(toDir, to),
                  [&] { return go(fromDir, from, toDir, to, flags); });
}

int link(const char *from, const char *to) {
    static const auto go = real<int (*)(const char *, const char *)>("link");
    return naming("link", absolute(from), absolute(to), [&] { return go(from, to); });
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags) {
    static const auto go = real<int (*)(int, const char *, int, const char *, int)>("linkat");
    return naming("link", absoluteAt(fromDir, from), absoluteAt(toDir, to),
                  [&] { return go(fromDir, from, toDir, to, flags); });
}

ssize_t write(int fd, const void *bytes, size_t count) {
    static const auto go = real<ssize_t (*)(int, const void *, size_t)>("write");
    if (!looking())
        return go(fd, bytes, count);
    const std::string path = pathOf(fd);
    if (!note("write", path, path))
        return go(fd, bytes, count);
    State &s = state();
    // With no limit the step runs in the gap before the write, and the whole buffer goes in
    // afterwards.
    if (s.keepBytes < 0) {
        runStep(path);
        return go(fd, bytes, count);
    }
    // The limit is read before the step runs, since the step may set another through AtNext. With
    // count 100 and keepBytes 10, ten bytes go in and the caller gets 10, a short write; with
    // count 4 all four go in. The cast is sound because negative values were handled above.
    const ssize_t put = go(fd, bytes, std::min(count, static_cast<size_t>(s.keepBytes)));
    runStep(path);
    return put;
}

} // extern "C"
