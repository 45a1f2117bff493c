// Faulty devices on the line, in virtual time: what the operator sees after
// Connect and after each calibration, what the device was left with, and
// what the settings file holds.
#include "FaultFixture.h"

#include "MemPlatform.h"
#include "calibration/CalibrationEvents.h"
#include "comm/HostDevComm.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"

#include <functional>

namespace {

const std::string kDefaultPortLines = "Com Port: 0\r\nBaud Rate: 9600\r\n";
const std::string kSavedPortLines = "Com Port: 1\r\nBaud Rate: 2400\r\n";

// The outcome of one calibration as the operator and the device see it.
struct CalibrationOutcome {
    std::string message;
    int led;     // the procedure's indicator
    int savedSV; // the device's last SV=, -1 none
};

const CalibrationOutcome kBlankDone = {kBlankDoneText, VAL_GREEN, 1};
const CalibrationOutcome kSolutionDone = {kSolutionDoneText, VAL_GREEN, 2};

struct LineFaultCase {
    const char *name;
    qmg2sim::DeviceConfig fault;
    bool afterConnect;  // a sound device at Connect, the fault from the first calibration on
    std::string shown;  // message after Connect
    long long searchMs; // virtual time that Connect took
    std::string version;
    CalibrationOutcome blank, solution; // when connected
};

qmg2sim::DeviceConfig Fault(std::function<void(qmg2sim::DeviceConfig &)> set) {
    qmg2sim::DeviceConfig c;
    set(c);
    return c;
}

const CalibrationOutcome kNone = {};

// clang-format off
const LineFaultCase lineFaults[] = {
    // Noise before every reply: QMG2 is still found inside the handshake's
    // line, but the version with bytes before it is none (its wait runs out),
    // an ACK with them refuses, and a reading with them is no reading.
    {"NoiseBytesBeforeEveryReply", Fault([](auto &c) { c.noiseBefore = "\xff\xfe"; }), false,
     kConnectedText, 11000, "", {"The device refused SDP=2: \"\\xFF\\xFEACK\"", VAL_RED, -1},
     {"The device's answer to GB is not a reading: \"\\xFF\\xFE25\"", VAL_RED, -1}},
    // 2000 bytes without a line end: no line ever completes.
    {"EndlessLines", Fault([](auto &c) { c.endlessLineBytes = 2000; }), false,
     kConnectFailedText, 11000, "", kNone, kNone},
    // What the blank calibration's commands drew is still unread when GB is to go out.
    {"EndlessLinesDuringCalibration", Fault([](auto &c) { c.endlessLineBytes = 2000; }), true,
     kConnectedText, 0, "2.07.013", {kCommFailureText, VAL_RED, -1},
     {"The device sent a line that answers no request (before or during GB): "
      "\"123456789012345678901234567890128901234567890123456789012345...\"", VAL_RED, -1}},
    // CR alone: a reply completes only with the next one, so the handshake's
    // first wait runs out and the search gives the port up.
    {"RepliesEndedByCrAlone", Fault([](auto &c) { c.crOnly = true; }), false,
     kConnectFailedText, 11000, "", kNone, kNone},
    // During a calibration two replies run into one line, which is neither
    // an acknowledgement nor a reading.
    {"RepliesEndedByCrAloneDuringCalibration", Fault([](auto &c) { c.crOnly = true; }), true,
     kConnectedText, 0, "2.07.013", {"The device refused SDP=2: \"ACK\\x0DACK\"", VAL_RED, -1},
     {"The device's answer to GB is not a reading: \"25\\x0D25\"", VAL_RED, -1}},
    {"EchoBeforeEveryAck", Fault([](auto &c) { c.echoBeforeAck = true; }), false,
     kConnectedText, 0, "2.07.013", kBlankDone, kSolutionDone},
    {"LowerCaseAck", Fault([](auto &c) { c.lowerCaseAck = true; }), false,
     kConnectedText, 0, "2.07.013", {kCommFailureText, VAL_RED, -1}, {kCommFailureText, VAL_RED, -1}},
    // 12 s late: after the 10 s wait of each request, whose port is then closed.
    {"LateRepliesAfterTheirTimeOut", Fault([](auto &c) { c.lateReplyMs = 12000; }), false,
     kConnectFailedText, 11000, "", kNone, kNone},
    // The late answer to the first send is taken for the second's, whose own
    // answer then follows: the device answered twice, so it acted twice.
    {"LateRepliesDuringCalibration", Fault([](auto &c) { c.lateReplyMs = 12000; }), true,
     kConnectedText, 0, "2.07.013",
     {"The device sent a line that answers no request (before or during SDP=2): \"ACK\"", VAL_RED, -1},
     {"The device sent a line that answers no request (before or during GB): \"25\"", VAL_RED, -1}},
};
// clang-format on

// Test names say which case ran; no need to print its bytes.
void PrintTo(const LineFaultCase &c, std::ostream *out) {
    *out << c.name;
}

class LineFaultTest : public FaultTest, public ::testing::WithParamInterface<LineFaultCase> {};

} // namespace

TEST_P(LineFaultTest, OperatorSeesTheOutcomeAndTheDeviceKeepsOnlyWhatWasDone) {
    const LineFaultCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startUp());
    qmg2sim::DeviceModel *device = &attachDevice(1, c.afterConnect ? qmg2sim::DeviceConfig{} : c.fault);

    press(PANEL_CONNECT);

    EXPECT_EQ(ToldNow(messages()), Told(c.shown));
    EXPECT_EQ(mem::NowMs() / 1000, c.searchMs / 1000);
    EXPECT_EQ(QMGen2_FirmwareVersionStr, c.version);
    const bool connected = c.shown == kConnectedText;
    EXPECT_EQ(controlStates(), connected ? kConnectedState : kNotConnectedState);
    EXPECT_EQ(mem::OpenPortCount(), connected ? 1 : 0);
    const std::string portLines = connected ? kSavedPortLines : kDefaultPortLines;
    EXPECT_NE(settings().find(portLines), std::string::npos) << settings();
    if (!connected)
        return;

    if (c.afterConnect)
        device = &attachDevice(1, c.fault); // same port, still open: the device turns faulty

    press(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), Told(c.blank.message));
    EXPECT_EQ(blankLed(), c.blank.led);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
    EXPECT_EQ(device->savedSV(), c.blank.savedSV);
    if (c.blank.savedSV == 1) {
        EXPECT_EQ(device->selectedSDP(), 1);
        EXPECT_LE(device->reading(), 30); // saved only once the reading was down
    }
    const int savesAfterBlank = device->saveCount();

    typeSolutionCurrent("14.9");
    press(PANEL_SOLUTION_CAL);
    EXPECT_EQ(messages(), Told(c.solution.message));
    EXPECT_EQ(solutionLed(), c.solution.led);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
    if (c.solution.savedSV == 2) {
        EXPECT_EQ(device->savedSV(), 2);
        EXPECT_EQ(device->selectedSDP(), 2);
        EXPECT_GE(device->reading(), 612); // the band of 14.9 mA with GB 25
        EXPECT_LE(device->reading(), 732);
    } else {
        EXPECT_EQ(device->saveCount(), savesAfterBlank); // nothing more saved
    }
    EXPECT_TRUE(popups().empty());
    EXPECT_NE(settings().find("Solution Current (mA): 14.899000\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineFaultTest, ::testing::ValuesIn(lineFaults), ParamName);

// A device that sent a line without an end leaves nothing behind: each try
// of a search assembles its port's lines afresh, so the next device's first
// reply is found at once, and the next Connect takes one request.
TEST_F(FaultTest, ConnectAfterADeviceThatSentALineWithoutAnEndTakesOneRequest) {
    ASSERT_NO_FATAL_FAILURE(startUp());
    qmg2sim::DeviceConfig endless;
    endless.endlessLineBytes = 2000;
    attachDevice(1, endless);
    press(PANEL_CONNECT);
    ASSERT_EQ(ToldNow(messages()), kConnectFailedText);

    qmg2sim::DeviceModel &sound = attachDevice(1);
    const long long before = mem::NowMs();
    press(PANEL_CONNECT);
    EXPECT_EQ(messages(), kConnectedText);
    EXPECT_EQ(sound.commands(), (Commands{"PC2DEV", "VER"}));
    EXPECT_LT(mem::NowMs() - before, 1000);
}

// A device whose every reply begins with a NUL byte: the line's text ends
// there, so no reply ever holds QMG2. The scan gives each request its 100
// further waits of 5 s: the search takes 100 minutes, then reports failure.
// Only QUIT ends it sooner.
TEST_F(FaultTest, NulBeforeEveryReplyIsNeverRecognisedAndTheScanRunsItsWaits) {
    ASSERT_NO_FATAL_FAILURE(startUp());
    qmg2sim::DeviceConfig nul;
    nul.noiseBefore = std::string(1, '\0');
    qmg2sim::DeviceModel &device = attachDevice(1, nul);
    press(PANEL_CONNECT);
    EXPECT_EQ(ToldNow(messages()), kConnectFailedText);
    EXPECT_EQ(controlStates(), kNotConnectedState);
    EXPECT_EQ(device.commands(), Commands(10, "PC2DEV"));
    EXPECT_EQ(mem::NowMs() / 60000, 100);

    mem::At(mem::NowMs() + 60000, [] { mem::Press(QMGen2_PanelHandle, PANEL_QUIT); });
    const long long quitAt = mem::NowMs() + 60000;
    press(PANEL_CONNECT);
    EXPECT_EQ(ToldNow(messages()), kConnectFailedText);
    EXPECT_LE(mem::NowMs() - quitAt, 1000);
}

// ---- the device unplugged ----

namespace {

// Unplugs COM1 right after the blank calibration's SDP=1 was acknowledged:
// its 5 s pause is then running.
void UnplugWhenThePauseBegins(const CalibrationEvent &event) {
    if (event.kind == CAL_EVENT_STEP && event.command == HOST_DEV_CMD_SDP && event.n == 1 &&
        event.result == 1)
        mem::Unplug(1);
}

struct UnplugCase {
    const char *name;
    int unplugAfterCommands; // the device goes with this command, unanswered; -1: at the pause
    bool calibrate;          // blank calibration after Connect
    std::string shown;
    Commands heard; // what the device received before it went
    long long waitedMs;
};

// clang-format off
const UnplugCase unplugCases[] = {
    // The first wait runs out (11 ticks), the port has gone, the scan finds nothing.
    {"DuringTheConnectionSearch", 1, false, kConnectFailedText, {"PC2DEV"}, 11000},
    // Five sends of SDP=2, each waited for 10 s: the later ones never reach a line.
    {"DuringACalibrationWait", 3, true, kCommFailureText, {"PC2DEV", "VER", "SDP=2"}, 5 * 11000},
    // The pause ends on time, then RS: five sends of 10 s each.
    {"DuringAPause", -1, true, kRsFailureText, {"PC2DEV", "VER", "SDP=2", "IDP=64", "SDP=1"}, 6000 + 5 * 11000},
};
// clang-format on

// Test names say which case ran; no need to print its bytes.
void PrintTo(const UnplugCase &c, std::ostream *out) {
    *out << c.name;
}

class UnplugTest : public FaultTest, public ::testing::WithParamInterface<UnplugCase> {
  protected:
    void TearDown() override {
        calibration::RemoveEventListeners();
        FaultTest::TearDown();
    }
};

} // namespace

TEST_P(UnplugTest, WaitsRunOutThePanelRecoversAndTheDeviceSavedNothing) {
    const UnplugCase &c = GetParam();
    writeSettings("QMG2 Test Information\r\n\r\n" + kSavedPortLines);
    const std::string settingsBefore = settings();
    ASSERT_NO_FATAL_FAILURE(startUp());
    qmg2sim::DeviceConfig config;
    config.unplugAfterCommands = c.unplugAfterCommands;
    qmg2sim::DeviceModel &device = attachDevice(1, config);
    if (c.unplugAfterCommands < 0)
        calibration::AddEventListener(UnplugWhenThePauseBegins);

    press(PANEL_CONNECT);
    long long start = 0;
    if (c.calibrate) {
        ASSERT_EQ(messages(), kConnectedText);
        start = mem::NowMs();
        press(PANEL_BLANK_CAL);
    }

    EXPECT_EQ(ToldNow(messages()), Told(c.shown));
    EXPECT_EQ(device.commands(), c.heard);
    EXPECT_EQ(device.saveCount(), 0);
    EXPECT_FALSE(mem::PortOpen(1));
    // The waits slept from tick to tick (a busy loop would have aborted the
    // test); a first wait may begin just before a tick.
    EXPECT_GE(mem::NowMs() - start, c.waitedMs - 1000);
    EXPECT_LE(mem::NowMs() - start, c.waitedMs + 1000);
    if (c.calibrate) {
        // Controls restored; the program does not know the device went, so
        // the connection indicator stays green until Disconnect.
        EXPECT_EQ(blankLed(), VAL_RED);
        EXPECT_EQ(controlStates(), kCalibrationEnded);
        EXPECT_EQ(settings(), settingsBefore); // the saved port and baud rate, written again
    } else {
        EXPECT_EQ(controlStates(), kNotConnectedState);
        EXPECT_EQ(settings(), settingsBefore);
    }

    // Plugged in again: Disconnect, Connect and a calibration work.
    calibration::RemoveEventListeners();
    qmg2sim::DeviceModel &again = attachDevice(1);
    if (c.calibrate)
        press(PANEL_DISCONNECT);
    EXPECT_EQ(controlStates(), kNotConnectedState);
    press(PANEL_CONNECT);
    EXPECT_EQ(messages(), kConnectedText);
    press(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText);
    EXPECT_EQ(again.savedSV(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnplugTest, ::testing::ValuesIn(unplugCases), ParamName);
