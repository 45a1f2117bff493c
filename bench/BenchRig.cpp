// BenchRig.cpp - working directory, simulator and program start-up for a
// bench case.
#include "BenchRig.h"

#include "console/QMGen2Main.h"
#include "platform/ui.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be read gives "", in which SetTimerInterval finds no property and so returns
// false.
std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the number of the first property named "interval".
bool SetTimerInterval(const fs::path &uir, int ms) {
    std::string text = ReadFile(uir);
    const size_t property = text.find("name=\"interval\"");
    if (property == std::string::npos)
        return false;
    const size_t open = text.find("<number>", property);
    const size_t close = text.find("</number>", open);
    if (open == std::string::npos || close == std::string::npos)
        return false;
    // 8 is the length of "<number>". In "<number>1000</number>" the replaced span is the four
    // digits, and the tags stay.
    text.replace(open + 8, close - open - 8, std::to_string(ms));
    std::ofstream out(uir, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Writable and static, because argv takes char * and these pointers must outlive StartProgram.
char programName[] = "QuillmereGen2";
char *programArgv[] = {programName, nullptr};

} // namespace

BenchRig::BenchRig(int tickMs) {
    std::error_code ec;
    previous_ = fs::current_path(ec).string();
    std::string pattern = (fs::temp_directory_path(ec) / "qmg2-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place. dir_ is set only after it succeeds, so
    // after a failure the destructor has no directory to remove.
    if (mkdtemp(pattern.data()) == nullptr) {
        Fail("cannot create a temporary directory");
        return;
    }
    dir_ = pattern;
    for (const auto &entry : fs::directory_iterator(fs::path(QMG2_SOURCE_DIR) / "resources", ec))
        if (entry.path().extension() == ".uir")
            fs::copy_file(entry.path(), fs::path(dir_) / entry.path().filename(), ec);
    if (tickMs > 0 && !SetTimerInterval(fs::path(dir_) / "QuillmereGen2.uir", tickMs))
        Fail("no timer interval in QuillmereGen2.uir");
    // The single-instance guard lives in TMPDIR: keep it out of the way of a
    // program that the machine's user may be running.
    setenv("TMPDIR", dir_.c_str(), 1);
    // A runtime directory is expected to be accessible to its owner only.
    const fs::path runtime = fs::path(dir_) / "runtime";
    fs::create_directory(runtime, ec);
    fs::permissions(runtime, fs::perms::owner_all, ec);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    fs::current_path(dir_, ec);
    // Each filesystem call above overwrites ec, so this tests the change of directory alone.
    if (ec)
        Fail("cannot enter " + dir_);
}

// The order matters: the program shuts down while its simulator and files still exist, then the
// simulator and the held descriptor go, and the working directory is left before it is deleted.
BenchRig::~BenchRig() {
    if (programStarted_)
        QMGen2_ShutDown();
    if (sim_)
        sim_->stop(SIGTERM);
    if (heldSlave_ >= 0)
        close(heldSlave_);
    std::error_code ec;
    fs::current_path(previous_, ec);
    if (!dir_.empty())
        fs::remove_all(dir_, ec);
}

// Keeps the first failure, since later ones are often its consequences.
void BenchRig::Fail(const std::string &what) {
    if (error_.empty())
        error_ = what;
}

bool BenchRig::StartSim(int com, const std::vector<std::string> &args) {
    std::vector<std::string> all = {"--dir", dir_, "--com", std::to_string(com)};
    all.insert(all.end(), args.begin(), args.end());
    sim_ = std::make_unique<SimProcess>(QMG2_SIM_PATH, all);
    if (!sim_->ok()) {
        Fail("qmg2-sim did not start");
        return false;
    }
    // "READY <link> <pty>"
    const std::string &ready = sim_->readyLine();
    // Takes the text after the last space: "READY /tmp/x/COM3 /dev/pts/7" yields "/dev/pts/7".
    const std::string pty = ready.substr(ready.rfind(' ') + 1);
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal, and O_CLOEXEC
    // keeps later child programs from holding it open too.
    heldSlave_ = open(pty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (heldSlave_ < 0 || sim_->waitLine("HOST OPEN", 5000).empty()) {
        Fail("qmg2-sim did not see its pty opened");
        return false;
    }
    return true;
}

std::vector<std::string> BenchRig::TakeReceived(int quietMs) {
    std::vector<std::string> lines;
    if (!sim_)
        return lines;
    for (;;) {
        // The quiet time starts again after each line, so steady traffic prolongs the wait; even
        // with nothing to collect the call takes about quietMs.
        std::string line = sim_->waitLine("RX ", quietMs);
        if (line.empty())
            return lines;
        lines.push_back(line.substr(3));
    }
}

bool BenchRig::Dangle(int com) {
    const fs::path link = fs::path(dir_) / ("COM" + std::to_string(com));
    // No "missing" directory is made here, so even an open that may create files fails. The link
    // itself cannot be made if COM<com> already exists in the directory.
    const fs::path nowhere = fs::path(dir_) / "missing" / ("COM" + std::to_string(com));
    std::error_code ec;
    fs::create_symlink(nowhere, link, ec);
    if (ec)
        Fail("cannot link " + link.string());
    return !ec;
}

bool BenchRig::StartProgram() {
    if (QMGen2_StartUp(1, programArgv) != 1) {
        Fail("the program's start-up failed");
        return false;
    }
    // Set only after a successful start, so the destructor never shuts down a program that failed
    // to start.
    programStarted_ = true;
    return true;
}

namespace {

// The second field of a schedstat file: ns spent runnable on a run queue.
int64_t RunDelayNs(const std::string &path) {
    std::ifstream in(path);
    long long running = 0, waiting = 0;
    in >> running >> waiting;
    // A missing or unreadable file counts as no waiting.
    return in ? waiting : 0;
}

} // namespace

// thread-self means the calling thread, so call this on the program's thread. The kernel's
// counters are running totals; the wait during a measurement is the difference of two readings.
int64_t BenchRig::RunQueueWaitNs() const {
    int64_t total = RunDelayNs("/proc/thread-self/schedstat");
    if (simPid() > 0)
        total += RunDelayNs("/proc/" + std::to_string(simPid()) + "/schedstat");
    return total;
}

std::string BenchMessages() {
    char text[QMGEN2_MESSAGE_TEXT_SIZE];
    // A negative status returns an empty string, as text may not have been filled.
    if (GetCtrlVal(QMGen2_PanelHandle, PANEL_MESSAGES, text, sizeof text) < 0)
        return {};
    return text;
}
