#include "Unprivileged.h"

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Forks; the child runs `prepare` (255 when it fails), then `body`.
int RunInChild(bool (*prepare)(long long), long long argument, const std::function<int()> &body) {
    pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (!prepare(argument))
            _exit(255);
        _exit(body() & 0xFF);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

bool DropRoot(long long) {
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0);
}

bool CapFileSize(long long limit) {
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit falls short instead of ending the child
    const rlimit cap = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    return setrlimit(RLIMIT_FSIZE, &cap) == 0;
}

} // namespace

int RunUnprivileged(const std::function<int()> &body) {
    return RunInChild(DropRoot, 0, body);
}

int RunWithFileSizeLimit(long long limit, const std::function<int()> &body) {
    return RunInChild(CapFileSize, limit, body);
}
