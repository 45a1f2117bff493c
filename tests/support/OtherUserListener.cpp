/*
 * Forks a child that gives up root, listens on an abstract socket and reports through its exit
 * status what one client sent. The constructor waits on a pipe for the child's '1' or '0', so a
 * test can start its client as soon as listening() is true. The exit status travels from Serve
 * through _exit to waitpid in result(), with 255 kept for a child that failed.
 */
#include "OtherUserListener.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstring>

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int waitMs = 20000;

int Listen(const std::string &name) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX; // sun_path[0] stays NUL: the abstract namespace
    const std::size_t size = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), size);
    // An abstract name is as long as the address length says, with no terminator, so the length
    // counts the leading NUL and the name's bytes exactly; padding would make it a different name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0 || listen(fd, 4) != 0)
        return -1;
    return fd;
}

// In the child, as nobody: what one connection brings.
int Serve(int listener) {
    pollfd p = {listener, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0)
        return 2;
    const int peer = accept(listener, nullptr, nullptr);
    if (peer < 0)
        return 2;
    ssize_t total = 0;
    pollfd q = {peer, POLLIN, 0};
    while (poll(&q, 1, waitMs) > 0) {
        char got[64];
        const ssize_t n = read(peer, got, sizeof got);
        if (n <= 0)
            break;
        total += n;
    }
    return total == 0 ? 0 : 1;
}

} // namespace

OtherUserListener::OtherUserListener(const std::string &name) {
    int ready[2];
    if (geteuid() != 0 || pipe(ready) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        // The order matters: once setuid has given up root, the groups could no longer be changed.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(255);
        // Listening after the change: the kernel gives a client the
        // credentials that the listener had when it began to listen.
        const int listener = Listen(name);
        const char up = listener >= 0 ? '1' : '0';
        if (write(ready[1], &up, 1) != 1 || listener < 0)
            _exit(255);
        _exit(Serve(listener));
    }
    close(ready[1]);
    char up = 0;
    pollfd p = {ready[0], POLLIN, 0};
    listening_ = pid_ > 0 && poll(&p, 1, waitMs) == 1 && read(ready[0], &up, 1) == 1 && up == '1';
    close(ready[0]);
}

int OtherUserListener::result() {
    if (pid_ <= 0)
        return -1;
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, 0);
    // The child is reaped now, so the destructor must not signal its old number; a second result()
    // gives -1.
    pid_ = -1;
    if (ended <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

OtherUserListener::~OtherUserListener() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}
