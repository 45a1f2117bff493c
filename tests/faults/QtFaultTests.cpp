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
#include "TestWorkDir.h"
#include "Unprivileged.h"
#include "calibration/CalibrationEvents.h"
#include "comm/HostDevComm.h"
#include "console/QMGen2Main.h"
#include "platform/qt/QmLed.h"
#include "platform/qt/UiQt.h"
#include "platform/ui.h"
#include "testinfo/QMGen2TestInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSerialPort>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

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

namespace {

char programName[] = "QuillmereGen2";
char *programArgv[] = {programName, nullptr};
int programArgc = 1;
std::string selfPath; // this test program, for its helper modes

constexpr int kTickMs = 20;              // one second of the program
constexpr int kScriptDeadlineMs = 60000; // the whole script, real time
const char kSettingsFile[] = "QMGEN2_Test_Info.txt";
const char kConnected[] = "Device is now connected";
const char kConnectFailed[] = "Error: Unable to connect to a device.";
const char kCommFailure[] = "Unable to communicate with QMG2 device.";
const char kRsFailure[] = "Unable to communicate with QM2 device.";
const char kBlankDone[] = "Blank Calibration was done successfully.";
const std::string kNotConnectedStates = "dim on 0 dim dim dim on";
const std::string kConnectedStates = "on dim 1 on on dim on";
const QColor kRed(0xFF, 0x00, 0x00), kGreen(0x00, 0xFF, 0x00);

// ---- the program's panel --------------------------------------------------

QWidget *Control(int id) {
    return UiQt_ControlWidget(QMGen2_PanelHandle, id);
}

bool PanelUp() {
    QWidget *connect = Control(PANEL_CONNECT);
    return connect != nullptr && connect->isVisible();
}

std::string Messages() {
    auto *box = qobject_cast<QPlainTextEdit *>(Control(PANEL_MESSAGES));
    return box != nullptr ? box->toPlainText().toStdString() : std::string();
}

bool Enabled(int id) {
    QWidget *w = Control(id);
    return w != nullptr && w->isEnabled();
}

QmLed *Led(int id) {
    return qobject_cast<QmLed *>(Control(id));
}

// "Disconnect Connect Led Blank Solution Stop Quit", e.g. "dim on 0 dim dim dim on".
std::string ControlStates() {
    auto mode = [](int id) { return std::string(Enabled(id) ? "on" : "dim"); };
    QmLed *led = Led(PANEL_CONNECTED_LED);
    return mode(PANEL_DISCONNECT) + " " + mode(PANEL_CONNECT) + " " +
           (led != nullptr ? std::to_string(led->value()) : "?") + " " + mode(PANEL_BLANK_CAL) + " " +
           mode(PANEL_SOLUTION_CAL) + " " + mode(PANEL_STOP_CAL) + " " + mode(PANEL_QUIT);
}

void Click(int id) {
    QTest::mouseClick(Control(id), Qt::LeftButton);
}

// The operator: each step acts once its condition holds, from a fresh event
// (a click may run a whole search or calibration inside its callback).
struct Step {
    const char *what;
    std::function<bool()> ready;
    std::function<void()> act;
};

class Script {
  public:
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { next(); });
        poll_.start(10);
        clock_.start();
    }
    bool finished() const { return done_ == steps_.size(); }
    std::string stuckAt() const {
        return finished() ? "" : std::string(steps_[done_].what) + "; message box: " + Messages();
    }

  private:
    void next() {
        if (finished())
            return;
        if (clock_.elapsed() > kScriptDeadlineMs) {
            poll_.stop();
            QMGen2_QuitRequest = 1; // end every wait and loop so that the test reports
            QuitUserInterface(0);
            return;
        }
        if (!steps_[done_].ready())
            return;
        QTimer::singleShot(0, steps_[done_].act);
        ++done_;
    }

    std::vector<Step> steps_;
    size_t done_ = 0;
    QTimer poll_;
    QElapsedTimer clock_;
};

// ---- the working directory ----------------------------------------------

// The resource's one-second timer fires every kTickMs instead.
void UseFastTimer(const TestWorkDir &dir) {
    std::string uir = dir.read("QuillmereGen2.uir");
    const size_t property = uir.find("name=\"interval\"");
    const size_t open = uir.find("<number>", property) + 8;
    const size_t close = uir.find("</number>", open);
    ASSERT_NE(property, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    uir.replace(open, close - open, std::to_string(kTickMs));
    dir.write("QuillmereGen2.uir", uir);
}

// COM<port> leads nowhere (a dangling link).
void DeadLink(const TestWorkDir &dir, int port) {
    const fs::path link = dir.file("COM" + std::to_string(port));
    std::error_code ec;
    fs::remove(link, ec);
    fs::create_symlink("missing", link);
}

void DeadLinks(const TestWorkDir &dir, int from, int to) {
    for (int port = from; port <= to; ++port)
        DeadLink(dir, port);
}

void SaveSettings(int port, int baud) {
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, port, nullptr), 1);
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_BAUD_RATE, baud, nullptr), 1);
}

// ---- children ---------------------------------------------------------------

// qmg2-sim serving COM<com> of the directory; everything it printed is kept.
class Sim {
  public:
    Sim(const TestWorkDir &dir, int com, const QStringList &extra = {}) {
        process_.start(
            QMG2_SIM_PATH,
            QStringList{"--dir", QString::fromStdString(dir.path()), "--com", QString::number(com)} + extra);
        if (!process_.waitForStarted(10000))
            return;
        while (!output_.contains("READY") && process_.waitForReadyRead(10000))
            collect();
        const int begin = output_.indexOf("READY");
        if (begin < 0)
            return;
        const QList<QByteArray> words = output_.mid(begin, output_.indexOf('\n', begin) - begin).split(' ');
        if (words.size() == 3)
            slave_ = words[2].toStdString();
    }
    ~Sim() { stop(); }

    bool ready() const { return !slave_.empty(); }
    const std::string &slave() const { return slave_; } // its pty's path
    // Whether it has received `command` by now; never waits.
    bool heard(const std::string &command) {
        collect();
        return output_.contains(QByteArray::fromStdString("RX " + command + "\n"));
    }
    // Its output lines that begin with `prefix`, without it, once it has
    // been quiet for a moment.
    std::vector<std::string> lines(const char *prefix) {
        collect();
        while (process_.state() == QProcess::Running && process_.waitForReadyRead(100))
            collect();
        std::vector<std::string> found;
        for (const QByteArray &line : output_.split('\n'))
            if (line.startsWith(prefix))
                found.push_back(line.mid(static_cast<int>(std::strlen(prefix))).toStdString());
        return found;
    }
    // Gone at once, like a pulled cable: no chance to tidy up.
    void kill() {
        process_.kill();
        process_.waitForFinished(10000);
        collect();
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        process_.waitForFinished(10000);
        collect();
    }

  private:
    void collect() { output_ += process_.readAllStandardOutput(); }
    QProcess process_;
    QByteArray output_;
    std::string slave_;
};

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

class QtFaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char *tmp = std::getenv("TMPDIR");
        savedTmpDir = tmp != nullptr ? tmp : "";
        hadTmpDir = tmp != nullptr;
        dir = std::make_unique<TestWorkDir>(true);
        // The single-instance guard lives there.
        ASSERT_EQ(setenv("TMPDIR", dir->path().c_str(), 1), 0);
        ASSERT_EQ(setenv("QT_QPA_PLATFORM", "offscreen", 1), 0);
        UseFastTimer(*dir);
    }
    void TearDown() override {
        CalibrationEvents_RemoveAllListeners();
        onPauseBegun = nullptr;
        if (hadTmpDir)
            setenv("TMPDIR", savedTmpDir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        dir.reset();
    }
    std::unique_ptr<TestWorkDir> dir;
    std::string savedTmpDir;
    bool hadTmpDir = false;
};

} // namespace

// The device is pulled while the search waits for its handshake: the wait
// runs out, the scan finds nothing, the failure is shown, and Connect works
// again once a device is back.
TEST_F(QtFaultTest, SimulatorKilledDuringTheConnectionSearch) {
    ASSERT_NO_FATAL_FAILURE(SaveSettings(1, 2400));
    DeadLinks(*dir, 2, 50);
    const std::string settingsBefore = dir->read(kSettingsFile);
    QApplication app(programArgc, programArgv);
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
        {"search failed", [] { return Messages() == kConnectFailed; },
         [&] {
             waiting.end();
             failedStates = ControlStates();
             settingsAfterFailure = dir->read(kSettingsFile);
             again = std::make_unique<Sim>(*dir, 1);
             Click(PANEL_CONNECT);
         }},
        {"connected again", [] { return Messages() == kConnected; },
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

    EXPECT_EQ(QMGen2_Main(programArgc, programArgv), 0);

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    ExpectNoSpin(waiting);
    EXPECT_EQ(failedStates, kNotConnectedStates);
    EXPECT_EQ(settingsAfterFailure, settingsBefore);
    // Once, or twice when the kill came after the first wait (the scan tries the port again).
    const Lines heard = silent.lines("RX ");
    EXPECT_TRUE(heard == Lines{"PC2DEV"} || heard == (Lines{"PC2DEV", "PC2DEV"}));
    ASSERT_TRUE(again != nullptr && again->ready());
    EXPECT_EQ(connectedStates, kConnectedStates);
    EXPECT_EQ(disconnectedStates, kNotConnectedStates);
    EXPECT_EQ(again->lines("RX "), (Lines{"PC2DEV", "VER"}));
}

// The device is pulled while a calibration waits for an acknowledgement:
// the exchange runs out its five attempts, the step reports, the controls
// come back; Disconnect, Connect and a new calibration work.
TEST_F(QtFaultTest, SimulatorKilledDuringACalibrationWait) {
    ASSERT_NO_FATAL_FAILURE(SaveSettings(1, 2400));
    DeadLinks(*dir, 2, 50);
    QApplication app(programArgc, programArgv);
    // SDP= is never answered, so the kill lands in one of its waits however late it comes.
    Sim first(*dir, 1, {"--script", "SDP=:,,,,"});
    ASSERT_TRUE(first.ready());

    Stretch waiting;
    std::unique_ptr<Sim> again;
    std::string failedStates, disconnectedStates;
    QColor failedLed, doneLed;
    Script script({
        {"main panel up", PanelUp, [] { Click(PANEL_CONNECT); }},
        {"connected", [] { return Messages() == kConnected; }, [] { Click(PANEL_BLANK_CAL); }},
        {"SDP=2 sent", [&] { return first.heard("SDP=2"); },
         [&] {
             first.kill();
             DeadLink(*dir, 1);
             waiting.begin();
         }},
        {"calibration failed", [] { return Messages() == kCommFailure && Enabled(PANEL_BLANK_CAL); },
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
        {"connected again", [] { return Messages() == kConnected; }, [] { Click(PANEL_BLANK_CAL); }},
        {"calibrated", [] { return Messages() == kBlankDone; },
         [&] {
             doneLed = Led(PANEL_BLANK_CAL_LED)->onColor();
             Click(PANEL_QUIT);
         }},
    });

    EXPECT_EQ(QMGen2_Main(programArgc, programArgv), 0);

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    ExpectNoSpin(waiting);
    // The program does not learn that the device went: the connection
    // indicator stays green until Disconnect.
    EXPECT_EQ(failedStates, "on dim 1 on on dim on");
    EXPECT_EQ(failedLed, kRed);
    EXPECT_EQ(disconnectedStates, kNotConnectedStates);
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
    QApplication app(programArgc, programArgv);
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
    CalibrationEvents_AddListener(WatchForThePause);
    Script script({
        {"main panel up", PanelUp, [] { Click(PANEL_CONNECT); }},
        {"connected", [] { return Messages() == kConnected; }, [] { Click(PANEL_BLANK_CAL); }},
        {"calibration failed", [] { return Messages() == kRsFailure && Enabled(PANEL_BLANK_CAL); },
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
        {"connected again", [] { return Messages() == kConnected; }, [] { Click(PANEL_QUIT); }},
    });

    EXPECT_EQ(QMGen2_Main(programArgc, programArgv), 0);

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
    QApplication app(programArgc, programArgv);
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
        {"connected", [] { return Messages() == kConnected; },
         [&] {
             connectedStates = ControlStates();
             Click(PANEL_QUIT);
         }},
    });

    EXPECT_EQ(QMGen2_Main(programArgc, programArgv), 0);

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    EXPECT_EQ(connectedStates, kConnectedStates);
    EXPECT_TRUE(held.lines("RX ").empty()); // nothing reached the held port
    EXPECT_EQ(free.lines("RX "), (Lines{"PC2DEV", "VER"}));
    const std::string settings = dir->read(kSettingsFile);
    EXPECT_NE(settings.find("Com Port: 2\r\nBaud Rate: 2400\r\n"), std::string::npos) << settings;
    holder.closeWriteChannel(); // its input ends: it lets the port go
    EXPECT_TRUE(holder.waitForFinished(10000));
}

// A port that this user may not open (mode 000) is passed over like a busy
// one. The program runs as an unprivileged user, which the mode binds.
TEST_F(QtFaultTest, PortWithoutPermissionIsPassedOverAndTheNextPortFound) {
    ASSERT_NO_FATAL_FAILURE(SaveSettings(1, 2400));
    DeadLinks(*dir, 3, 50);
    QApplication app(programArgc, programArgv);
    Sim forbidden(*dir, 1), allowed(*dir, 2);
    ASSERT_TRUE(forbidden.ready() && allowed.ready());
    fs::permissions(forbidden.slave(), fs::perms::none);
    fs::permissions(allowed.slave(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::group_write | fs::perms::others_read |
                                         fs::perms::others_write);
    // The unprivileged program writes the settings file and its guard here.
    fs::permissions(dir->path(), fs::perms::all);
    fs::permissions(dir->file(kSettingsFile), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::group_write |
                                                  fs::perms::others_read | fs::perms::others_write);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const int exitCode = RunUnprivileged([&] {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(selfPath.c_str(), selfPath.c_str(), "--connect-and-report", static_cast<char *>(nullptr));
        return 127;
    });
    close(out[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    close(out[0]);

    EXPECT_EQ(exitCode, 0) << report;
    EXPECT_EQ(report, "message: Device is now connected\ncontrols: " + kConnectedStates + "\n");
    EXPECT_TRUE(forbidden.lines("RX ").empty());
    EXPECT_EQ(allowed.lines("RX "), (Lines{"PC2DEV", "VER"}));
    const std::string settings = dir->read(kSettingsFile);
    EXPECT_NE(settings.find("Com Port: 2\r\nBaud Rate: 2400\r\n"), std::string::npos) << settings;
}

namespace {

// Helper: holds `path` open with QSerialPort until standard input ends.
int HoldPort(const char *path) {
    int argc = 1;
    char *argv[] = {programName, nullptr};
    QCoreApplication app(argc, argv);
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
    QApplication app(programArgc, programArgv);
    std::string message, controls;
    Script script({
        {"main panel up", PanelUp, [] { Click(PANEL_CONNECT); }},
        {"search ended", [] { return Messages() == kConnected || Messages() == kConnectFailed; },
         [&] {
             message = Messages();
             controls = ControlStates();
             Click(PANEL_QUIT);
         }},
    });
    const int exitCode = QMGen2_Main(programArgc, programArgv);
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
