// BenchStartUp.cpp - row 6 (see BenchStartUp.h).
#include "BenchStartUp.h"

#include "BenchLink.h"
#include "BenchReport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace {

constexpr int mapTimeoutMs = 30000;
constexpr int settleMs = 1000; // after the window is shown, before the memory is read
constexpr int exitTimeoutMs = 3000;

std::string FindOnPath(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

void SleepMs(int ms) {
    poll(nullptr, 0, ms);
}

// The environment of this process less the names in `drop`, plus `add`.
std::vector<std::string> Environment(const std::vector<std::string> &drop,
                                     const std::vector<std::string> &add) {
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(drop.begin(), drop.end(), name) == drop.end())
            env.push_back(entry);
    }
    env.insert(env.end(), add.begin(), add.end());
    return env;
}

std::vector<char *> Pointers(std::vector<std::string> &strings) {
    std::vector<char *> p;
    for (std::string &s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Spawns `argv` in `dir` ("" : here) with `env`, its output to `log`; -1 on
// failure. The child inherits every descriptor not marked close-on-exec,
// less closeFd.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string &dir,
            const std::string &log, int closeFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (closeFd >= 0)
        posix_spawn_file_actions_addclose(&actions, closeFd);
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char *> args = Pointers(argv);
    std::vector<char *> envp = Pointers(env);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Ends a child: SIGTERM, then SIGKILL when it has not gone in time.
void EndChild(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int waited = 0; waited < exitTimeoutMs; waited += 10) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        SleepMs(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool Exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

long VmRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The Xvfb server for the whole case.
class VirtualScreen {
  public:
    VirtualScreen() {
        const std::string xvfb = FindOnPath("Xvfb");
        if (xvfb.empty()) {
            error_ = "Xvfb not installed";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "no pipe";
            return;
        }
        pid_ = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                      "tcp", "-noreset"},
                     Environment({}, {}), "", "/dev/null", fds[0]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            error_ = "Xvfb did not start";
            return;
        }
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
        if (display_ == nullptr) {
            error_ = "cannot connect to Xvfb";
            return;
        }
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    }
    ~VirtualScreen() {
        if (display_ != nullptr)
            XCloseDisplay(display_);
        EndChild(pid_);
    }
    VirtualScreen(const VirtualScreen &) = delete;
    VirtualScreen &operator=(const VirtualScreen &) = delete;

    const std::string &error() const { return error_; }
    const std::string &name() const { return name_; }

    // Forgets the events so far (windows of an earlier start).
    void Drain() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
        }
    }

    // Waits for the first top-level window of `pid` to be mapped; the time
    // it was reported, or nothing (time-out, or the process ended).
    std::optional<int64_t> WaitForWindowOf(pid_t pid) {
        const int64_t end = BenchNowNs() + static_cast<int64_t>(mapTimeoutMs) * 1000000;
        while (BenchNowNs() < end) {
            while (XPending(display_) > 0) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == MapNotify && !e.xmap.override_redirect && PidOf(e.xmap.window) == pid)
                    return BenchNowNs();
            }
            if (Exited(pid))
                return std::nullopt;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, 50);
        }
        return std::nullopt;
    }

  private:
    long PidOf(Window window) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char *data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &left, &data) == Success &&
            data != nullptr && format == 32 && items == 1)
            pid = static_cast<long>(*reinterpret_cast<unsigned long *>(data));
        if (data != nullptr)
            XFree(data);
        return pid;
    }

    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
    Display *display_ = nullptr;
    Atom pidAtom_ = None;
};

struct Subject {
    std::string name;
    std::string binary;
    bool withResources; // the program needs its panels in its working directory
};

struct Figures {
    std::vector<double> startUpMs;
    std::vector<double> rssMb;
    std::string error;
};

Figures Measure(VirtualScreen &screen, const Subject &subject, int starts) {
    Figures f;
    std::error_code ec;
    std::string dir = (fs::temp_directory_path(ec) / "qmg2-bench-startup-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        f.error = "no temporary directory";
        return f;
    }
    if (subject.withResources)
        for (const auto &entry : fs::directory_iterator(fs::path(QMG2_SOURCE_DIR) / "resources", ec))
            if (entry.path().extension() == ".uir")
                fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename(), ec);
    const std::string runtime = dir + "/runtime";
    fs::create_directory(runtime, ec);
    fs::permissions(runtime, fs::perms::owner_all, ec);
    // The same fresh home, settings and guard for every start of one subject.
    const std::vector<std::string> env =
        Environment({"DISPLAY", "QT_QPA_PLATFORM", "HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"},
                    {"DISPLAY=" + screen.name(), "QT_QPA_PLATFORM=xcb", "HOME=" + dir, "TMPDIR=" + dir,
                     "XDG_RUNTIME_DIR=" + runtime});
    for (int start = -1; start < starts && f.error.empty(); ++start) {
        screen.Drain();
        const int64_t spawned = BenchNowNs();
        const pid_t pid = Spawn({subject.binary}, env, dir, dir + "/output.log");
        if (pid < 0) {
            f.error = "cannot start " + subject.binary;
            break;
        }
        const std::optional<int64_t> shown = screen.WaitForWindowOf(pid);
        if (!shown) {
            f.error = "no window within 30 s";
        } else {
            SleepMs(settleMs);
            const long rss = VmRssKb(pid);
            if (start >= 0) {
                f.startUpMs.push_back(static_cast<double>(*shown - spawned) / 1e6);
                f.rssMb.push_back(static_cast<double>(rss) / 1024.0);
            }
        }
        EndChild(pid);
    }
    fs::remove_all(dir, ec);
    return f;
}

std::string Summary(const std::vector<double> &values, const char *unit) {
    return BenchFormat("%.1f %s (median of %zu; %.1f to %.1f)", BenchMedian(values), unit, values.size(),
                       *std::min_element(values.begin(), values.end()), BenchMax(values));
}

} // namespace

int BenchCaseStartUp(int starts) {
    const char startWhat[] = "Start-up to the main panel shown (Xvfb)";
    const char memoryWhat[] = "Resident memory after start-up (VmRSS)";
    VirtualScreen screen;
    if (!screen.error().empty()) {
        BenchEmitRow({"6a", startWhat, "-", "-", "-", "not measured: " + screen.error()});
        BenchEmitRow({"6b", memoryWhat, "-", "-", "-", "not measured: " + screen.error()});
        return 1;
    }
    const Figures ours = Measure(screen, {"QuillmereGen2", QMG2_PROGRAM_PATH, true}, starts);
    const std::string cutecom = FindOnPath("cutecom");
    Figures theirs;
    if (cutecom.empty())
        theirs.error = "not installed";
    else
        theirs = Measure(screen, {"CuteCom", cutecom, false}, starts);

    auto reference = [&](const std::vector<double> &values, const char *unit) {
        return "CuteCom: " + (theirs.error.empty() ? Summary(values, unit) : theirs.error);
    };
    if (!ours.error.empty()) {
        BenchEmitRow(
            {"6a", startWhat, "-", reference(theirs.startUpMs, "ms"), "-", "not measured: " + ours.error});
        BenchEmitRow(
            {"6b", memoryWhat, "-", reference(theirs.rssMb, "MiB"), "-", "not measured: " + ours.error});
        return 1;
    }
    BenchEmitRow(
        {"6a", startWhat, Summary(ours.startUpMs, "ms"), reference(theirs.startUpMs, "ms"), "-", "-"});
    BenchEmitRow({"6b", memoryWhat, Summary(ours.rssMb, "MiB"), reference(theirs.rssMb, "MiB"), "-", "-"});
    BenchEmitNote(
        "6", "Each program as an X client of one Xvfb (QT_QPA_PLATFORM=xcb), in a fresh working and home "
             "directory, started once to warm up and then " +
                 std::to_string(starts) +
                 " times. Start-up: spawn to the server's MapNotify of its first top-level window "
                 "(_NET_WM_PID); memory: VmRSS " +
                 std::to_string(settleMs) + " ms later.");
    return 0;
}
