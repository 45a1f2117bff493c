// SimProcess.h - runs qmg2-sim as a child process for a test, and a plain
// POSIX host side for its pseudo-terminal.
#pragma once

#include <string>
#include <vector>

// Starts qmg2-sim (path `binary`) with `args`; waits for its READY line
// (at most 5 s). ok() false when it did not come.
class SimProcess {
  public:
    SimProcess(const std::string &binary, const std::vector<std::string> &args);
    ~SimProcess(); // SIGKILL if still running
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    bool ok() const { return pid_ > 0 && !ready_.empty(); }
    int pid() const { return pid_; }
    const std::string &readyLine() const { return ready_; }
    // Waits (at most timeoutMs) for a stdout line that begins with `prefix`;
    // the line, or "" on time-out. Lines read pass by.
    std::string waitLine(const std::string &prefix, int timeoutMs = 3000);
    // Sends `signal` and waits for the exit; returns the exit status as
    // waitpid gives it, or -1.
    int stop(int signal);

  private:
    std::string nextLine(int timeoutMs);
    int pid_ = -1;
    int out_ = -1;
    bool closed_ = false; // its stdout has ended
    std::string buffer_;
    std::string ready_;
};

// Opens a tty path raw at `baud` (a termios speed code's rate); -1 on failure.
int openRawTty(const std::string &path, int baud);
// Writes `command` and collects bytes until a line end or `timeoutMs`.
std::string askTty(int fd, const std::string &command, int timeoutMs = 1000);
