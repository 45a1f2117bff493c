// qmg2_bench.cpp - the bench: runs every case in a process of its own, one
// after the other, and prints one table with each figure beside its
// reference from the same run.
//
//   qmg2_bench [--tick-ms N] [--runs N] [--starts N]
//   qmg2_bench --case NAME [same options]      (one case; what the table runs)
//
// The cases run the real program logic on platform_qt; set
// QT_QPA_PLATFORM=offscreen (bench/run.sh does). Exit code 0 when every row
// was measured, whatever the verdicts; 1 otherwise.
#include "BenchCases.h"
#include "BenchReport.h"
#include "BenchStartUp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Options {
    int tickMs = 100; // the program second of rows 2 to 5
    int runs = 3;     // solution calibrations
    int starts = 20;  // starts of each program in row 6
    std::string caseName;
};

struct Case {
    const char *name;
    int timeoutS;
    int (*run)(const Options &);
};

const Case cases[] = {
    {"wait", 120, [](const Options &) { return BenchCaseSilentWait(); }},
    {"exchange", 120, [](const Options &o) { return BenchCaseExchange(o.tickMs); }},
    {"connect", 120, [](const Options &o) { return BenchCaseConnect(o.tickMs); }},
    {"scan", 120, [](const Options &o) { return BenchCaseScan(o.tickMs); }},
    {"calibration", 300, [](const Options &o) { return BenchCaseCalibration(o.tickMs, o.runs); }},
    {"startup", 600, [](const Options &o) { return BenchCaseStartUp(o.starts); }},
};

bool ParseCount(const char *text, int low, int high, int &value) {
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool ParseArgs(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--tick-ms" && hasValue && ParseCount(argv[++i], 20, 1000, o.tickMs))
            continue;
        if (a == "--runs" && hasValue && ParseCount(argv[++i], 1, 20, o.runs))
            continue;
        if (a == "--starts" && hasValue && ParseCount(argv[++i], 1, 50, o.starts))
            continue;
        if (a == "--case" && hasValue) {
            o.caseName = argv[++i];
            continue;
        }
        std::fprintf(
            stderr, "usage: qmg2_bench [--tick-ms 20..1000] [--runs 1..20] [--starts 1..50] [--case NAME]\n");
        return false;
    }
    return true;
}

std::string FirstLineOf(const char *path, const char *prefix) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return line.substr(line.find(':') + 1);
    return {};
}

std::string Trimmed(std::string s) {
    const size_t first = s.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : s.substr(first);
}

struct CaseOutput {
    std::string stdoutText;
    std::string stderrText;
    int status = -1;
    bool timedOut = false;
};

// Starts this program again with --case `name` and the options, its stdout
// and stderr on the pipes' write ends. Returns its pid, or -1.
pid_t SpawnCase(const Case &c, const Options &o, int outWrite, int errWrite) {
    std::vector<std::string> args = {"/proc/self/exe",
                                     "--case",
                                     c.name,
                                     "--tick-ms",
                                     std::to_string(o.tickMs),
                                     "--runs",
                                     std::to_string(o.runs),
                                     "--starts",
                                     std::to_string(o.starts)};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outWrite, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite, STDERR_FILENO);
    pid_t pid = -1;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        if (posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reads both pipes into `out` until the child closes them, or kills it
// (SIGKILL) once `timeoutS` seconds have passed.
void CollectCase(pid_t pid, int outRead, int errRead, int timeoutS, CaseOutput &out) {
    const time_t deadline = time(nullptr) + timeoutS;
    pollfd fds[2] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}};
    std::string *texts[2] = {&out.stdoutText, &out.stderrText};
    int open = pid > 0 ? 2 : 0;
    while (open > 0) {
        if (time(nullptr) > deadline) {
            out.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, 1000) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            char chunk[4096];
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                texts[i]->append(chunk, static_cast<size_t>(got));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// Runs this program with --case `name`; its stdout and stderr are collected.
CaseOutput RunCase(const Case &c, const Options &o) {
    CaseOutput out;
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        return out;
    const pid_t pid = SpawnCase(c, o, outPipe[1], errPipe[1]);
    close(outPipe[1]);
    close(errPipe[1]);
    CollectCase(pid, outPipe[0], errPipe[0], c.timeoutS, out);
    close(outPipe[0]);
    close(errPipe[0]);
    if (pid > 0)
        waitpid(pid, &out.status, 0);
    return out;
}

std::string Escaped(std::string cell) {
    for (size_t at = cell.find('|'); at != std::string::npos; at = cell.find('|', at + 2))
        cell.replace(at, 1, "\\|");
    return cell;
}

void PrintHeader(const Options &o) {
    char date[64];
    const time_t now = time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M %Z", std::localtime(&now));
    utsname u{};
    uname(&u);
    std::printf("qmg2_bench, %s: %s, %ld cores, Linux %s; program second of rows 2-5: %d ms\n\n", date,
                Trimmed(FirstLineOf("/proc/cpuinfo", "model name")).c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                u.release, o.tickMs);
}

int RunAll(const Options &o) {
    PrintHeader(o);
    std::vector<BenchRow> rows;
    std::vector<std::pair<std::string, std::string>> notes;
    int code = 0;
    for (const Case &c : cases) {
        std::fprintf(stderr, "qmg2_bench: %s...\n", c.name);
        const CaseOutput out = RunCase(c, o);
        const size_t before = rows.size();
        BenchParse(out.stdoutText, rows, notes);
        const bool exited = WIFEXITED(out.status) && WEXITSTATUS(out.status) == 0;
        if (rows.size() == before || !exited) {
            code = 1;
            if (rows.size() == before)
                rows.push_back({c.name, "case " + std::string(c.name), "-", "-", "-",
                                out.timedOut ? "not measured: timed out" : "not measured: the case failed"});
            std::fprintf(stderr, "qmg2_bench: case %s ended with status %d; its errors:\n%s\n", c.name,
                         out.status, out.stderrText.c_str());
        }
    }
    std::printf("| # | measure | figure | reference (same run) | goal | verdict |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const BenchRow &r : rows)
        std::printf("| %s | %s | %s | %s | %s | %s |\n", r.id.c_str(), Escaped(r.what).c_str(),
                    Escaped(r.figure).c_str(), Escaped(r.reference).c_str(), Escaped(r.goal).c_str(),
                    Escaped(r.verdict).c_str());
    std::printf("\n");
    for (const auto &[id, text] : notes)
        std::printf("- %s: %s\n", id.c_str(), text.c_str());
    return code;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    if (!ParseArgs(argc, argv, o))
        return 2;
    if (o.caseName.empty())
        return RunAll(o);
    for (const Case &c : cases) {
        if (o.caseName != c.name)
            continue;
        const int code = c.run(o);
        // The rig has removed its directory, the program's single-instance
        // lock with it: skip the static destructors that would release it.
        std::fflush(nullptr);
        _exit(code);
    }
    std::fprintf(stderr, "qmg2_bench: no case %s\n", o.caseName.c_str());
    return 2;
}
