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
#include <functional>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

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

// CPU time of every thread of `pid` so far, from the scheduler's own
// nanosecond count (utime/stime tick in 10 ms steps, too coarse here).
double CpuMs(pid_t pid) {
    std::error_code ec;
    int64_t ns = 0;
    for (const auto &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream stat(task.path() / "schedstat");
        int64_t onCpu = 0;
        if (stat >> onCpu)
            ns += onCpu;
    }
    return static_cast<double>(ns) / 1e6;
}

long VmRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Spawns a server that, once ready, writes one line to the descriptor whose
// number `argv` puts among its arguments (Xvfb's -displayfd, dbus-daemon's
// --print-address). `line` gets that line, "" when none came within 10 s;
// returns the pid, -1 when it could not be started.
pid_t SpawnServer(const std::function<std::vector<std::string>(const std::string &fd)> &argv,
                  std::string &line) {
    line.clear();
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = Spawn(argv(std::to_string(fds[1])), Environment({}, {}), "", "/dev/null", fds[0]);
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (pid > 0 && poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(fds[0]);
    return pid;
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
        std::string number;
        pid_ = SpawnServer(
            [&](const std::string &fd) {
                return std::vector<std::string>{xvfb,           "-displayfd", fd,    "-screen", "0",
                                                "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
            },
            number);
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

// A session bus of its own for the case, as every desktop session has one:
// without it, the first program of a session that asks for the bus (Qt's
// accessibility bridge does, at the first accessible name or at the first
// window shown) has libdbus start dbus-launch and wait for it.
class SessionBus {
  public:
    SessionBus() {
        const std::string daemon = FindOnPath("dbus-daemon");
        if (daemon.empty()) {
            error_ = "dbus-daemon not installed";
            return;
        }
        std::error_code ec;
        dir_ = (fs::temp_directory_path(ec) / "qmg2-bench-bus-XXXXXX").string();
        if (mkdtemp(dir_.data()) == nullptr) {
            dir_.clear();
            error_ = "no temporary directory";
            return;
        }
        pid_ = SpawnServer(
            [&](const std::string &fd) {
                return std::vector<std::string>{daemon,
                                                "--session",
                                                "--nofork",
                                                "--nopidfile",
                                                "--address=unix:dir=" + dir_,
                                                "--print-address=" + fd};
            },
            address_);
        if (address_.empty())
            error_ = "dbus-daemon did not start";
    }
    ~SessionBus() {
        EndChild(pid_);
        std::error_code ec;
        if (!dir_.empty())
            fs::remove_all(dir_, ec);
    }
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    const std::string &error() const { return error_; }
    const std::string &address() const { return address_; }

  private:
    pid_t pid_ = -1;
    std::string dir_;
    std::string address_;
    std::string error_;
};

struct Subject {
    Subject(std::string n, std::string b, bool r)
        : name(std::move(n)), binary(std::move(b)), withResources(r) {}
    std::string name;
    std::string binary;
    bool withResources; // the program needs its panels in its working directory
    // Filled by Prepare, Measure and Finish.
    std::string dir;
    std::vector<std::string> env;
    std::vector<double> startUpMs;
    std::vector<double> cpuMs;
    std::vector<double> rssMb;
    std::string error;
};

// A fresh working and home directory, the same for every start of one
// subject; `bus` is the session bus address it is given ("" : none).
void Prepare(Subject &subject, const VirtualScreen &screen, const std::string &bus) {
    std::error_code ec;
    subject.dir = (fs::temp_directory_path(ec) / "qmg2-bench-startup-XXXXXX").string();
    if (mkdtemp(subject.dir.data()) == nullptr) {
        subject.dir.clear();
        subject.error = "no temporary directory";
        return;
    }
    const std::string &dir = subject.dir;
    if (subject.withResources)
        for (const auto &entry : fs::directory_iterator(fs::path(QMG2_SOURCE_DIR) / "resources", ec))
            if (entry.path().extension() == ".uir")
                fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename(), ec);
    const std::string runtime = dir + "/runtime";
    fs::create_directory(runtime, ec);
    fs::permissions(runtime, fs::perms::owner_all, ec);
    std::vector<std::string> add = {"DISPLAY=" + screen.name(), "QT_QPA_PLATFORM=xcb", "HOME=" + dir,
                                    "TMPDIR=" + dir, "XDG_RUNTIME_DIR=" + runtime};
    if (!bus.empty())
        add.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    subject.env = Environment({"DISPLAY", "QT_QPA_PLATFORM", "HOME", "TMPDIR", "XDG_CONFIG_HOME",
                               "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"},
                              add);
}

// One start: spawn, first window mapped, CPU at that moment, memory a
// second later, end. `keep` is false for the warm-up start.
void Measure(VirtualScreen &screen, Subject &subject, bool keep) {
    if (!subject.error.empty())
        return;
    screen.Drain();
    const int64_t spawned = BenchNowNs();
    const pid_t pid = Spawn({subject.binary}, subject.env, subject.dir, subject.dir + "/output.log");
    if (pid < 0) {
        subject.error = "cannot start " + subject.binary;
        return;
    }
    const std::optional<int64_t> shown = screen.WaitForWindowOf(pid);
    if (!shown) {
        subject.error = "no window within 30 s";
    } else {
        const double cpu = CpuMs(pid);
        SleepMs(settleMs);
        const long rss = VmRssKb(pid);
        if (keep) {
            subject.startUpMs.push_back(static_cast<double>(*shown - spawned) / 1e6);
            subject.cpuMs.push_back(cpu);
            subject.rssMb.push_back(static_cast<double>(rss) / 1024.0);
        }
    }
    EndChild(pid);
}

void Finish(Subject &subject) {
    std::error_code ec;
    if (!subject.dir.empty())
        fs::remove_all(subject.dir, ec);
}

std::string Summary(const std::vector<double> &values, const char *unit) {
    return BenchFormat("%.1f %s (median of %zu; %.1f to %.1f)", BenchMedian(values), unit, values.size(),
                       *std::min_element(values.begin(), values.end()), BenchMax(values));
}

struct Quantity {
    const char *what;
    std::vector<double> Subject::*values;
    const char *unit;
    double limit; // the program's median at most this many times the bare window's
};

} // namespace

namespace {

const Quantity quantities[] = {
    {"Start-up to the main panel shown (Xvfb)", &Subject::startUpMs, "ms", 1.5},
    {"CPU time of all threads to the main panel shown", &Subject::cpuMs, "ms", 1.5},
    {"Resident memory after start-up (VmRSS)", &Subject::rssMb, "MiB", 1.3},
};

// Starts the subjects in turns (one warm-up start each, then `starts`), so
// that a change in the machine's load falls on all of them alike.
void RunInTurns(VirtualScreen &screen, const std::vector<Subject *> &subjects, const std::string &bus,
                int starts) {
    for (Subject *s : subjects)
        if (s->error.empty())
            Prepare(*s, screen, bus);
    for (int start = -1; start < starts; ++start)
        for (Subject *s : subjects)
            Measure(screen, *s, start >= 0);
    for (Subject *s : subjects)
        Finish(*s);
}

std::string Figure(const Subject &s, const Quantity &q) {
    return s.error.empty() ? Summary(s.*q.values, q.unit) : s.error;
}

// One row per quantity, ids "6" + `letter`, the next letter and so on;
// `others` are the further references shown beside the bare window.
void EmitRows(char letter, const std::string &setting, const Subject &ours, const Subject &bare,
              const std::vector<const Subject *> &others) {
    for (const Quantity &q : quantities) {
        const std::string id = std::string("6") + letter++;
        std::string reference = "bare Qt 6 window: " + Figure(bare, q);
        for (const Subject *o : others)
            reference += "; " + o->name + ": " + Figure(*o, q);
        const std::string what = std::string(q.what) + ", " + setting;
        const std::string goal = BenchFormat("<= %.1fx the bare window", q.limit);
        if (!ours.error.empty() || !bare.error.empty()) {
            BenchEmitRow({id, what, Figure(ours, q), reference, goal,
                          "not measured: " + (ours.error.empty() ? bare.error : ours.error)});
            continue;
        }
        const double ratio = BenchMedian(ours.*q.values) / BenchMedian(bare.*q.values);
        BenchEmitRow({id, what, Figure(ours, q), reference, goal,
                      BenchFormat("%s (%.2fx)", ratio <= q.limit ? "met" : "MISSED", ratio)});
    }
}

} // namespace

int BenchCaseStartUp(int starts) {
    VirtualScreen screen;
    SessionBus bus;
    if (!screen.error().empty() || !bus.error().empty()) {
        const std::string why = "not measured: " + (screen.error().empty() ? bus.error() : screen.error());
        for (const char *id : {"6a", "6b", "6c", "6d", "6e", "6f"})
            BenchEmitRow({id, "Start-up", "-", "-", "-", why});
        return 1;
    }

    // As on a desktop: the session has its bus.
    Subject ours{"QuillmereGen2", QMG2_PROGRAM_PATH, true};
    Subject bare{"bare Qt 6 window", QMG2_BARE_WINDOW_PATH, false};
    Subject panel{"the main panel alone", QMG2_BARE_PANEL_PATH, true};
    Subject cutecom{"CuteCom", FindOnPath("cutecom"), false};
    if (cutecom.binary.empty())
        cutecom.error = "not installed";
    RunInTurns(screen, {&ours, &bare, &panel, &cutecom}, bus.address(), starts);
    EmitRows('a', "session bus", ours, bare, {&panel, &cutecom});

    // An X server alone, no session bus: whoever first asks for the bus
    // waits for dbus-launch.
    Subject oursAlone{"QuillmereGen2", QMG2_PROGRAM_PATH, true};
    Subject bareAlone{"bare Qt 6 window", QMG2_BARE_WINDOW_PATH, false};
    Subject panelAlone{"the main panel alone", QMG2_BARE_PANEL_PATH, true};
    RunInTurns(screen, {&oursAlone, &bareAlone, &panelAlone}, "", starts);
    EmitRows('d', "no session bus", oursAlone, bareAlone, {&panelAlone});

    BenchEmitNote(
        "6", "Each program as an X client of one Xvfb (QT_QPA_PLATFORM=xcb), in a fresh working and home "
             "directory, taking turns: one warm-up start each and then " +
                 std::to_string(starts) +
                 " starts each. Rows 6a to 6c give the programs a session bus of their own (a "
                 "dbus-daemon --session started by the bench), as a desktop session does; rows 6d to 6f "
                 "run them on the X server alone, where libdbus starts dbus-launch for the first "
                 "program that asks for the bus. Start-up: spawn to the server's MapNotify of its "
                 "first top-level window (_NET_WM_PID); CPU: the scheduler's run time of all its "
                 "threads at that moment (/proc/<pid>/task/*/schedstat); memory: VmRSS " +
                 std::to_string(settleMs) + " ms later. The bare window is bench/qmg2_bare_window.cpp.");
    return ours.error.empty() && bare.error.empty() && oursAlone.error.empty() && bareAlone.error.empty() ? 0
                                                                                                          : 1;
}
