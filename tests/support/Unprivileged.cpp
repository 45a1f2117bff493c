/*
 * Runs a callback in a forked child under a restriction that the parent does not take on itself,
 * and finds a temporary directory such a child can reach. RunInChild applies the restriction
 * first, then calls the callback and passes its result back as the exit status. Only that status
 * returns: what the callback changes in memory is lost to the caller, while files it writes
 * remain.
 */
#include "Unprivileged.h"

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Forks; the child runs `prepare` (255 when it fails), then `body`.
int RunInChild(bool (*prepare)(long long), long long argument, const std::function<int()> &body) {
    pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (!prepare(argument))
            _exit(255);
        // _exit skips the exit handlers and stream flushes inherited from the parent, which would
        // otherwise run twice.
        _exit(body() & 0xFF);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

bool DropRoot(long long) {
    // The order matters: once setuid has given up root, the groups can no longer be changed.
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0);
}

bool CapFileSize(long long limit) {
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit falls short instead of ending the child
    const rlimit cap = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    return setrlimit(RLIMIT_FSIZE, &cap) == 0;
}

// Whether any user may pass through `dir` and every directory above it.
bool SearchableByAll(const fs::path &dir) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(dir, ec);
    if (ec || !fs::is_directory(canonical, ec))
        return false;
    // Walks up to the root; one directory without search permission for others is enough to
    // refuse.
    for (fs::path at = canonical;; at = at.parent_path()) {
        struct stat st = {};
        if (stat(at.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            return false;
        if (at == at.root_path())
            return true;
    }
}

} // namespace

int RunUnprivileged(const std::function<int()> &body) {
    return RunInChild(DropRoot, 0, body);
}

int RunWithFileSizeLimit(long long limit, const std::function<int()> &body) {
    return RunInChild(CapFileSize, limit, body);
}

fs::path TestTempRoot() {
    const fs::path system = fs::temp_directory_path();
    if (geteuid() != 0 || SearchableByAll(system))
        return system;
    for (const char *shared : {"/tmp", "/var/tmp"})
        if (SearchableByAll(shared))
            return shared;
    throw std::runtime_error("no temporary directory that an unprivileged child can reach");
}
