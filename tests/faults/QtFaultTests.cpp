// Fault scenarios of the real serial layer: the program on Qt (offscreen),
// driven by clicks, with qmg2-sim children on pseudo-terminals linked as
// COMn, and a timer resource whose second lasts kTickMs. Every other COMn
// leads nowhere, so the scan never reaches a port of the system.
//
// This program also serves as two helpers for the tests, chosen by its
// first argument: "--hold-port PATH" holds a port open the way another
// serial program does (QSerialPort: lock file and exclusive mode) until its
// input ends; "--connect-and-report" runs the program in the working
// directory, presses Connect and prints what the operator saw.
#include "ProgramTexts.h"
#include "QtProgramRig.h"
#include "Unprivileged.h"
#include "calibration/CalibrationEvents.h"
#include "comm/HostDevComm.h"
#include "console/QMGen2Main.h"
#include "platform/qt/QmLed.h"
#include "platform/ui.h"

#include <QApplication>
#include <QProcess>
#include <QSerialPort>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace rig;

namespace {

std::string selfPath; // this test program, for its helper modes

constexpr int kTickMs = 20; // one second of the program
const QColor kRed(0xFF, 0x00, 0x00), kGreen(0x00, 0xFF, 0x00);

using Lines = std::vector<std::string>;

Lines operator+(Lines a, const Lines &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The CPU time that the program used over a stretch of real time.
struct Stretch {
    double cpu = 0, wall = 0;
    bool begun = false, ended = false;
    void begin() {
        cpu = CpuSeconds();
        wall = WallSeconds();
        begun = true;
    }
    void end() {
        cpu = CpuSeconds() - cpu;
        wall = WallSeconds() - wall;
        ended = true;
    }
};

// The program keeps running without spinning: a wait sleeps between its
// events, so it takes a small share of one core. A guard, not a speed test.
void ExpectNoSpin(const Stretch &s) {
    ASSERT_TRUE(s.begun && s.ended);
    EXPECT_GT(s.wall, 5.0 * kTickMs / 1000);
    EXPECT_LT(s.cpu, 0.5 * s.wall) << s.cpu << " s of CPU in " << s.wall << " s";
}

std::function<void()> onPauseBegun;

// The blank calibration's SDP=1 was acknowledged: its 5 s pause runs now.
void WatchForThePause(const CalibrationEvent &event) {
    if (event.kind == CAL_EVENT_STEP && event.command == HOST_DEV_CMD_SDP && event.n == 1 &&
        event.result == 1 && onPauseBegun)
        onPauseBegun();
}

class QtFaultTest : public StationTest<kTickMs> {
  protected:
    void TearDown() override {
        calibration::RemoveEventListeners();
        onPauseBegun = nullptr;
        StationTest::TearDown();
    }
};

} // namespace

// The device is pulled while the search waits for its handshake: the wait
// runs out, the scan finds nothing, the failure is shown, and Connect works
// again once a device is back.
TEST_F(QtFaultTest, SimulatorKilledDuringTheConnectionSearch) {
    ASSERT_NO_FATAL_FAILURE(SaveSettings(1, 2400));
    DeadLinks(*dir, 2, 50);
    const std::string settingsBefore = dir->read(kSettingsFile);
    QApplication app(ProgramArgc(), ProgramArgv());
    Sim silent(*dir, 1, {"--silent"});
    ASSERT_TRUE(silent.ready());

    Stretch waiting;
    std::unique_ptr<Sim> again;
    std::string failedStates, settingsAfterFailure, connectedStates, disconnectedStates;
    Script script({
        {"main panel up", PanelUp, [] { Click(PANEL_CONNECT); }},
        {"handshake sent", [&] { return silent.heard("PC2DEV"); },
         [&] {
             silent.kill();
             DeadLink(*dir, 1); // its pty's number may serve someone else next
             waiting.begin();
         }},
        {"search failed", [] { return ToldNow(Messages()) == kConnectFailedText; },
         [&] {
             waiting.end();
             failedStates = ControlStates();
             settingsAfterFailure = dir->read(kSettingsFile);
             again = std::make_unique<Sim>(*dir, 1);
             Click(PANEL_CONNECT);
         }},
        {"connected again", [] { return Messages() == kConnectedText; },
         [&] {
             connectedStates = ControlStates();
             Click(PANEL_DISCONNECT);
         }},
        {"disconnected", [] { return Enabled(PANEL_CONNECT); },
         [&] {
             disconnectedStates = ControlStates();
             Click(PANEL_QUIT);
         }},
    });

    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    ExpectNoSpin(waiting);
    EXPECT_EQ(failedStates, kNotConnectedState);
    EXPECT_EQ(settingsAfterFailure, settingsBefore);
    // Once, or twice when the kill came after the first wait (the scan tries the port again).
    const Lines heard = silent.lines("RX ");
    EXPECT_TRUE(heard == Lines{"PC2DEV"} || heard == (Lines{"PC2DEV", "PC2DEV"}));
    ASSERT_TRUE(again != nullptr && again->ready());
    EXPECT_EQ(connectedStates, kConnectedState);
    EXPECT_EQ(disconnectedStates, kNotConnectedState);
    EXPECT_EQ(again->lines("RX "), (Lines{"PC2DEV", "VER"}));
}

// The device is pulled while a calibration waits for an acknowledgement:
// the exchange runs out its five attempts, the step reports, the controls
// come back; Disconnect, Connect and a new calibration work.
TEST_F(QtFaultTest, SimulatorKilledDuringACalibrationWait) {
    ASSERT_NO_FATAL_FAILURE(SaveSettings(1, 2400));
    DeadLinks(*dir, 2, 50);
    QApplication app(ProgramArgc(), ProgramArgv());
    // SDP= is never answered, so the kill lands in one of its waits however late it comes.
    Sim first(*dir, 1, {"--script", "SDP=:,,,,"});
    ASSERT_TRUE(first.ready());

    Stretch waiting;
    std::unique_ptr<Sim> again;
    std::string failedStates, disconnectedStates;
    QColor failedLed, doneLed;
    Script script({
        {"main panel up", PanelUp, [] { Click(PANEL_CONNECT); }},
        {"connected", [] { return Messages() == kConnectedText; }, [] { Click(PANEL_BLANK_CAL); }},
        {"SDP=2 sent", [&] { return first.heard("SDP=2"); },
         [&] {
             first.kill();
             DeadLink(*dir, 1);
             waiting.begin();
         }},
        {"calibration failed",
         [] { return Messages() == Told(kCommFailureText) && Enabled(PANEL_BLANK_CAL); },
         [&] {
             waiting.end();
             failedStates = ControlStates();
             failedLed = Led(PANEL_BLANK_CAL_LED)->onColor();
             Click(PANEL_DISCONNECT);
         }},
        {"disconnected", [] { return Enabled(PANEL_CONNECT); },
         [&] {
             disconnectedStates = ControlStates();
             again = std::make_unique<Sim>(*dir, 1);
             Click(PANEL_CONNECT);
         }},
        {"connected again", [] { return Messages() == kConnectedText; }, [] { Click(PANEL_BLANK_CAL); }},
        {"calibrated", [] { return Messages() == kBlankDoneText; },
         [&] {
             doneLed = Led(PANEL_BLANK_CAL_LED)->onColor();
             Click(PANEL_QUIT);
         }},
    });

    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    ExpectNoSpin(waiting);
    // The program does not learn that the device went: the connection
    // indicator stays green until Disconnect.
    EXPECT_EQ(failedStates, "on dim 1 on on dim on");
    EXPECT_EQ(failedLed, kRed);
    EXPECT_EQ(disconnectedStates, kNotConnectedState);
    const Lines heard = first.lines("RX ");
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard, Lines({"PC2DEV", "VER"}) + Lines(heard.size() - 2, "SDP=2"));
    EXPECT_TRUE(first.lines("SAVED ").empty());
    ASSERT_TRUE(again != nullptr && again->ready());
    EXPECT_EQ(doneLed, kGreen);
    EXPECT_EQ(again->lines("SAVED ").size(), 1u);
}

// The device is pulled during the 5 s pause after SDP=1: the pause ends on
// time, RS runs out its five attempts, and the reading's own text is shown.
TEST_F(QtFaultTest, SimulatorKilledDuringAPause) {
    ASSERT_NO_FATAL_FAILURE(SaveSettings(1, 2400));
    DeadLinks(*dir, 2, 50);
    QApplication app(ProgramArgc(), ProgramArgv());
    Sim first(*dir, 1);
    ASSERT_TRUE(first.ready());

    Stretch waiting;
    std::unique_ptr<Sim> again;
    std::string failedStates;
    QColor failedLed;
    onPauseBegun = [&] {
        first.kill();
        DeadLink(*dir, 1);
        waiting.begin();
    };
    calibration::AddEventListener(WatchForThePause);
    Script script({
        {"main panel up", PanelUp, [] { Click(PANEL_CONNECT); }},
        {"connected", [] { return Messages() == kConnectedText; }, [] { Click(PANEL_BLANK_CAL); }},
        {"calibration failed", [] { return Messages() == Told(kRsFailureText) && Enabled(PANEL_BLANK_CAL); },
         [&] {
             waiting.end();
             failedStates = ControlStates();
             failedLed = Led(PANEL_BLANK_CAL_LED)->onColor();
             Click(PANEL_DISCONNECT);
         }},
        {"disconnected", [] { return Enabled(PANEL_CONNECT); },
         [&] {
             again = std::make_unique<Sim>(*dir, 1);
             Click(PANEL_CONNECT);
         }},
        {"connected again", [] { return Messages() == kConnectedText; }, [] { Click(PANEL_QUIT); }},
    });

    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    ExpectNoSpin(waiting);
    EXPECT_EQ(failedStates, "on dim 1 on on dim on");
    EXPECT_EQ(failedLed, kRed);
    EXPECT_EQ(first.lines("RX "), (Lines{"PC2DEV", "VER", "SDP=2", "IDP=64", "SDP=1"}));
    EXPECT_TRUE(first.lines("SAVED ").empty());
    ASSERT_TRUE(again != nullptr && again->ready());
    EXPECT_EQ(again->lines("RX "), (Lines{"PC2DEV", "VER"}));
}

// Another program holds the remembered port: it cannot be opened, the scan
// goes on, and the device on the next port is found.
TEST_F(QtFaultTest, BusyPortIsPassedOverAndTheNextPortFound) {
    ASSERT_NO_FATAL_FAILURE(SaveSettings(1, 2400));
    DeadLinks(*dir, 3, 50);
    QApplication app(ProgramArgc(), ProgramArgv());
    Sim held(*dir, 1), free(*dir, 2);
    ASSERT_TRUE(held.ready() && free.ready());
    QProcess holder;
    holder.start(QString::fromStdString(selfPath), {"--hold-port", QString::fromStdString(held.slave())});
    ASSERT_TRUE(holder.waitForStarted(10000));
    QByteArray holderSaid;
    while (!holderSaid.contains('\n') && holder.waitForReadyRead(10000))
        holderSaid += holder.readAllStandardOutput();
    ASSERT_EQ(holderSaid, "HELD\n");

    std::string connectedStates;
    Script script({
        {"main panel up", PanelUp, [] { Click(PANEL_CONNECT); }},
        {"connected", [] { return Messages() == kConnectedText; },
         [&] {
             connectedStates = ControlStates();
             Click(PANEL_QUIT);
         }},
    });

    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    EXPECT_EQ(connectedStates, kConnectedState);
    EXPECT_TRUE(held.lines("RX ").empty()); // nothing reached the held port
    EXPECT_EQ(free.lines("RX "), (Lines{"PC2DEV", "VER"}));
    const std::string settings = dir->read(kSettingsFile);
    EXPECT_NE(settings.find("Com Port: 2\r\nBaud Rate: 2400\r\n"), std::string::npos) << settings;
    holder.closeWriteChannel(); // its input ends: it lets the port go
    EXPECT_TRUE(holder.waitForFinished(10000));
}

namespace {

// QSerialPort keeps a lock file per port ("LCK..pts_5") in the system's lock
// folder, which every process shares. A process killed with a port open
// leaves its file behind, and a program of another user may not remove it
// there: that pty number stays closed to it until the number's next root
// user clears the file. The simulators' ptys are this test's, so any lock
// on them is such a leftover.
void RemoveLeftoverLocks(const std::string &pty) {
    std::string name = "LCK.." + pty.substr(std::strlen("/dev/"));
    std::replace(name.begin(), name.end(), '/', '_');
    for (const char *folder : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp",
                               "/var/tmp", "/var/lock/lockdev", "/run/lock"}) {
        std::error_code ignored;
        fs::remove(fs::path(folder) / name, ignored);
    }
}

} // namespace

// A port that this user may not open (mode 000) is passed over like a busy
// one. The program runs as an unprivileged user, which the mode binds.
TEST_F(QtFaultTest, PortWithoutPermissionIsPassedOverAndTheNextPortFound) {
    ASSERT_NO_FATAL_FAILURE(SaveSettings(1, 2400));
    DeadLinks(*dir, 3, 50);
    QApplication app(ProgramArgc(), ProgramArgv());
    Sim forbidden(*dir, 1), allowed(*dir, 2);
    ASSERT_TRUE(forbidden.ready() && allowed.ready());
    RemoveLeftoverLocks(allowed.slave());
    fs::permissions(forbidden.slave(), fs::perms::none);
    fs::permissions(allowed.slave(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::group_write | fs::perms::others_read |
                                         fs::perms::others_write);
    // The unprivileged program writes the settings file and its guard here.
    fs::permissions(dir->path(), fs::perms::all);
    fs::permissions(dir->file(kSettingsFile), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::group_write |
                                                  fs::perms::others_read | fs::perms::others_write);

    // A copy of this program that the unprivileged user can reach: the
    // checkout may lie in a directory only its owner may enter (/root).
    const std::string child = dir->file("fault-child");
    fs::copy_file(selfPath, child);
    fs::permissions(child, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const int exitCode = RunUnprivileged([&] {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(child.c_str(), child.c_str(), "--connect-and-report", static_cast<char *>(nullptr));
        return 127;
    });
    close(out[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    close(out[0]);

    EXPECT_EQ(exitCode, 0) << report;
    EXPECT_EQ(report, "message: Device is now connected\ncontrols: " + kConnectedState + "\n");
    EXPECT_TRUE(forbidden.lines("RX ").empty());
    EXPECT_EQ(allowed.lines("RX "), (Lines{"PC2DEV", "VER"}));
    const std::string settings = dir->read(kSettingsFile);
    EXPECT_NE(settings.find("Com Port: 2\r\nBaud Rate: 2400\r\n"), std::string::npos) << settings;
}

namespace {

// Helper: holds `path` open with QSerialPort until standard input ends.
int HoldPort(const char *path) {
    QCoreApplication app(ProgramArgc(), ProgramArgv());
    QSerialPort port(QString::fromLocal8Bit(path));
    if (!port.open(QIODevice::ReadWrite)) {
        std::printf("FAILED %s\n", port.errorString().toLocal8Bit().constData());
        return 1;
    }
    std::printf("HELD\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}

// Helper: the program in the working directory; Connect, then QUIT once the
// search has ended. Prints the message and the controls it showed then.
int ConnectAndReport() {
    QApplication app(ProgramArgc(), ProgramArgv());
    std::string message, controls;
    Script script({
        {"main panel up", PanelUp, [] { Click(PANEL_CONNECT); }},
        {"search ended",
         [] { return Messages() == kConnectedText || ToldNow(Messages()) == kConnectFailedText; },
         [&] {
             message = Messages();
             controls = ControlStates();
             Click(PANEL_QUIT);
         }},
    });
    const int exitCode = QMGen2_Main(ProgramArgc(), ProgramArgv());
    std::printf("message: %s\ncontrols: %s\n", message.c_str(), controls.c_str());
    return script.finished() ? exitCode : 3;
}

} // namespace

int main(int argc, char **argv) {
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    selfPath = n > 0 ? std::string(self, static_cast<size_t>(n)) : argv[0];
    if (argc == 3 && std::strcmp(argv[1], "--hold-port") == 0)
        return HoldPort(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--connect-and-report") == 0)
        return ConnectAndReport();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
