/*
 * Starts a program with its standard output on a pipe, reads that output line by line against
 * deadlines, and exchanges commands and replies over a terminal device. The constructor blocks
 * until the program prints its READY line or 5 s pass, and the destructor kills and reaps it.
 * Lines come out of one shared buffer, so text read past a line's end waits for the next call. The
 * two tty functions stand apart from the class: openRawTty yields the non-blocking descriptor that
 * askTty expects.
 */
#include "sim/SimProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without end.
int remainingMs(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

speed_t speedOf(int baud) {
    static const struct {
        int baud;
        speed_t code;
    } table[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                 {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto &e : table)
        if (e.baud == baud)
            return e.code;
    // A rate not in the table falls back to 9600 without an error.
    return B9600;
}

} // namespace

SimProcess::SimProcess(const std::string &binary, const std::vector<std::string> &args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers reach into the strings of all, which must not change or go away before the
    // spawn.
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent kept this write end open, reading would never report the end of output
    // after the child exits.
    close(pipeFds[1]);
    out_ = pipeFds[0];
    if (pid_ > 0)
        ready_ = waitLine("READY ", 5000);
}

SimProcess::~SimProcess() {
    if (pid_ > 0)
        stop(SIGKILL);
    if (out_ >= 0)
        close(out_);
}

// An empty result can be a blank line, a timeout or the end of output; only the last sets closed_.
std::string SimProcess::nextLine(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, remainingMs(end)) <= 0)
            return {};
        char chunk[512];
        const ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0) {
            closed_ = true;
            return {};
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string SimProcess::waitLine(const std::string &prefix, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::string line = nextLine(remainingMs(end));
        // A blank line alone does not end the wait. Lines without the prefix are dropped.
        if (line.empty() && (closed_ || remainingMs(end) == 0))
            return {};
        if (line.rfind(prefix, 0) == 0)
            return line;
    }
}

int SimProcess::stop(int signal) {
    if (pid_ <= 0)
        return -1;
    kill(pid_, signal);
    int status = 0;
    const pid_t r = waitpid(pid_, &status, 0);
    // Forgetting the reaped process keeps a second stop, or the destructor, from signalling an
    // unrelated process that got the same number.
    pid_ = -1;
    // This is the raw wait status, to be taken apart with WIFEXITED and its kin.
    return r > 0 ? status : -1;
}

int openRawTty(const std::string &path, int baud) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios t{};
    if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
        close(fd);
        return -1;
    }
    // Raw mode turns off echo and the translation of CR and LF, so bytes pass unchanged.
    cfmakeraw(&t);
    cfsetspeed(&t, speedOf(baud));
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

std::string askTty(int fd, const std::string &command, int timeoutMs) {
    if (write(fd, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
        return {};
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string got;
    // Stops once the bytes so far end in a newline; on a timeout the partial reply is returned.
    while (got.empty() || got.back() != '\n') {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, remainingMs(end)) <= 0)
            break;
        char chunk[256];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0)
            break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}
