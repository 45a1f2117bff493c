// What the tool reports must be true of the device: a line that arrived
// before a request is never its answer, and a calibration that would leave
// the device outside its band is never reported as done. Whole program on
// the in-memory platform, in virtual time.
#include "FaultFixture.h"

#include "MemPlatform.h"
#include "calibration/CalibrationEvents.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

std::vector<CalibrationEvent> events;

void Keep(const CalibrationEvent &event) {
    events.push_back(event);
}

std::vector<uint32_t> GbValues() {
    std::vector<uint32_t> values;
    for (const CalibrationEvent &e : events)
        if (e.kind == CAL_EVENT_GB)
            values.push_back(e.value);
    return values;
}

class TruthTest : public FaultTest {
  protected:
    void SetUp() override {
        FaultTest::SetUp();
        events.clear();
        CalibrationEvents_AddListener(Keep);
    }
    void TearDown() override {
        CalibrationEvents_RemoveAllListeners();
        FaultTest::TearDown();
    }
};

qmg2sim::DeviceConfig Device(std::function<void(qmg2sim::DeviceConfig &)> set) {
    qmg2sim::DeviceConfig c;
    set(c);
    return c;
}

// ---- lines left over from earlier ----

struct StaleLineCase {
    const char *name;
    qmg2sim::DeviceConfig device;
    const char *version; // nullptr: not checked
    bool blankFirst;     // else the solution calibration runs first
};

// clang-format off
const StaleLineCase staleLineCases[] = {
    // The noise line comes first after VER, so it is the version; every later
    // request drops the VER reply left behind it.
    {"NoiseLineBeforeEveryReply", Device([](auto &c) { c.noiseBefore = "x\r\n"; c.gb = 100; }), nullptr, false},
    {"StrayLineWhileIdle", Device([](auto &c) { c.idleLine = "5"; c.idleAfterCommand = 2; }), "2.07.013", false},
    {"EveryReplyTwice", Device([](auto &c) { c.doubleReplies = true; }), "2.07.013", false},
    {"EchoOfEveryCommand", Device([](auto &c) { c.echoCommands = true; }), "2.07.013", false},
    {"HundredNoiseLinesWhileIdle",
     Device([](auto &c) { c.idleLine = "noise"; c.idleLineCount = 100; c.idleAfterCommand = 2; }), "2.07.013", true},
    {"FloodOfEmptyLinesWhileIdle",
     Device([](auto &c) { c.idleLine = ""; c.idleLineCount = 600; c.idleAfterCommand = 2; }), "2.07.013", true},
    {"HandshakeOfTwoLines", Device([](auto &c) { c.handshakeLine = "QMG2 ready\r\nBOOT OK"; }), "2.07.013", false},
};
// clang-format on

class StaleLineTest : public TruthTest, public ::testing::WithParamInterface<StaleLineCase> {};

} // namespace

TEST_P(StaleLineTest, EveryRequestReadsItsOwnReplyAndTheDeviceIsSavedInItsBand) {
    const StaleLineCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startUp());
    qmg2sim::DeviceModel &device = attachDevice(1, c.device);

    press(PANEL_CONNECT);
    ASSERT_EQ(messages(), kConnectedText);
    if (c.version != nullptr) {
        EXPECT_EQ(QMGen2_FirmwareVersionStr, std::string(c.version));
    }
    mem::RunFor(10000); // idle: what the device sends now waits in the receive ring

    const auto blank = [&] {
        const int sdpBefore = countCommands(device, "SDP=2");
        press(PANEL_BLANK_CAL);
        EXPECT_EQ(messages(), kBlankDoneText);
        EXPECT_EQ(blankLed(), VAL_GREEN);
        EXPECT_EQ(countCommands(device, "SDP=2") - sdpBefore, 1); // acknowledged at its first send
        EXPECT_EQ(device.selectedSDP(), 1);
        EXPECT_LE(device.reading(), 30);
    };
    const auto solution = [&] {
        typeSolutionCurrent("14.9");
        press(PANEL_SOLUTION_CAL);
        EXPECT_EQ(messages(), kSolutionDoneText);
        EXPECT_EQ(solutionLed(), VAL_GREEN);
        EXPECT_EQ(GbValues(), std::vector<uint32_t>{c.device.gb});
        // The band of 14.9 mA (697 counts) around the device's true blank value.
        const int target = 697 - static_cast<int>(c.device.gb);
        EXPECT_EQ(device.savedSV(), 2);
        EXPECT_GE(device.reading(), target - 60);
        EXPECT_LE(device.reading(), target + 60);
    };
    if (c.blankFirst) {
        blank();
        solution();
    } else {
        solution();
        blank();
    }
    EXPECT_TRUE(popups().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleLineTest, ::testing::ValuesIn(staleLineCases), ParamName);

// A line begun on the port tried before is no handshake reply of the next
// one, even when that port's first byte would end it.
TEST_F(TruthTest, LineBegunOnAnotherPortDoesNotConnectTheNextOne) {
    writeSettings("QMG2 Test Information\r\n\r\nCom Port: 1\r\nBaud Rate: 9600\r\n");
    ASSERT_NO_FATAL_FAILURE(startUp());
    // At 9600 it answers with CR alone, so its handshake line stays open; at
    // the scan's 2400 it sends garbage without line ends.
    attachDevice(1, Device([](auto &c) {
                     c.answersAtBaud = 9600;
                     c.crOnly = true;
                 }));
    // Answers every command with a lone CR.
    attachDevice(2, Device([](auto &c) {
                     c.handshakeLine = "";
                     c.crOnly = true;
                 }));
    qmg2sim::DeviceModel &real = attachDevice(3);
    press(PANEL_CONNECT);
    EXPECT_EQ(messages(), kConnectedText);
    EXPECT_NE(settings().find("Com Port: 3\r\n"), std::string::npos) << settings();
    EXPECT_EQ(real.commands(), (Commands{"PC2DEV", "VER"}));
    EXPECT_EQ(QMGen2_FirmwareVersionStr, std::string("2.07.013"));
}

// ---- the band at the end of the fine approach ----

namespace {

const char kSolutionWaitingText[] = "Solution Calibration...Please wait...";
const std::string kLimitPopup = std::string("Calibration Error Message|") + kLimitText;

struct FineEndCase {
    const char *name;
    qmg2sim::DeviceConfig device;
    std::vector<std::string> readings; // scripted RS replies; empty: the model's
    bool done;                         // else the limit popup and failed
    Commands tail;                     // the last commands the device received
};

// 14.9 mA with GB 25: band 612..732, centre 672.
// clang-format off
const FineEndCase fineEndCases[] = {
    // Each IDP=1 moves the reading up instead of down; the sixth step ends
    // the approach at 765.
    {"DriftOutOfTheBandBySixSteps", {}, {"700", "740", "745", "750", "755", "760", "765"}, false,
     {"IDP=1", "RS"}},
    // The model drifts by 12 counts a step against its 2 counts down: 710 .. 760.
    {"ModelDriftingUpWhileStepped", Device([](auto &c) { c.driftPerStep = 12; }), {}, false, {"IDP=1", "RS"}},
    // After a crossing the step is undone: the reading before it, 740, stands.
    {"UndoneStepLeavesAReadingOutsideTheBand", {}, {"700", "740", "590"}, false, {"IDP=1", "RS", "DDP=1"}},
    // Undone back to 700, inside the band: saved.
    {"UndoneStepLeavesAReadingInsideTheBand", {}, {"700", "600"}, true, {"IDP=1", "RS", "DDP=1", "SV=2"}},
    // Six steps that barely move the reading: it ends at 726, inside the band, and is saved.
    {"SixStepsEndingInsideTheBand", {}, {"720", "731", "730", "729", "728", "727", "726"}, true,
     {"IDP=1", "RS", "SV=2"}},
    // Six steps that end at a bound of the band, or one count beyond it.
    {"SixStepsEndingAtTheUpperBound", {}, {"725", "727", "728", "729", "730", "731", "732"}, true,
     {"IDP=1", "RS", "SV=2"}},
    {"SixStepsEndingOneAboveTheUpperBound", {}, {"725", "728", "729", "730", "731", "732", "733"}, false,
     {"IDP=1", "RS"}},
    {"SixStepsEndingAtTheLowerBound", {}, {"620", "617", "616", "615", "614", "613", "612"}, true,
     {"DDP=1", "RS", "SV=2"}},
    {"SixStepsEndingOneBelowTheLowerBound", {}, {"620", "616", "615", "614", "613", "612", "611"}, false,
     {"DDP=1", "RS"}},
};
// clang-format on

class FineEndTest : public TruthTest, public ::testing::WithParamInterface<FineEndCase> {};

} // namespace

TEST_P(FineEndTest, SavedAndDoneOnlyWhenTheStandingReadingLiesInTheBand) {
    const FineEndCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startUp());
    qmg2sim::DeviceModel &device = attachDevice(1, c.device);
    press(PANEL_CONNECT);
    ASSERT_EQ(messages(), kConnectedText);
    if (!c.readings.empty())
        device.scriptRS(c.readings);

    typeSolutionCurrent("14.9");
    press(PANEL_SOLUTION_CAL);

    const Commands &heard = device.commands();
    ASSERT_GE(heard.size(), c.tail.size());
    EXPECT_EQ(Commands(heard.end() - static_cast<long>(c.tail.size()), heard.end()), c.tail);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
    const CalibrationEvent &end = events.back();
    ASSERT_EQ(end.kind, CAL_EVENT_END);
    if (c.done) {
        EXPECT_EQ(messages(), kSolutionDoneText);
        EXPECT_EQ(solutionLed(), VAL_GREEN);
        EXPECT_EQ(device.savedSV(), 2);
        EXPECT_TRUE(popups().empty());
        EXPECT_EQ(end.outcome.result, CAL_OUTCOME_DONE);
    } else {
        EXPECT_EQ(messages(), kSolutionWaitingText);
        EXPECT_EQ(solutionLed(), VAL_RED);
        EXPECT_EQ(device.saveCount(), 0);
        EXPECT_EQ(popups(), std::vector<std::string>{kLimitPopup});
        EXPECT_EQ(end.outcome.result, CAL_OUTCOME_FAILED);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FineEndTest, ::testing::ValuesIn(fineEndCases), ParamName);

// ---- Stop once SV= has gone out ----

namespace {

// Presses Stop as soon as the device has received `command`, looking every
// 100 ms of virtual time.
void PressStopOnceHeard(const qmg2sim::DeviceModel *device, std::string command) {
    mem::At(mem::NowMs() + 100, [device, command] {
        const Commands &heard = device->commands();
        if (!heard.empty() && heard.back() == command)
            mem::Press(QMGen2_PanelHandle, PANEL_STOP_CAL);
        else
            PressStopOnceHeard(device, command);
    });
}

} // namespace

// The device acknowledges SV=2 three seconds late, after Stop: it has saved,
// and the operator and the record are told so.
TEST_F(TruthTest, StopAfterTheSaveWentOutReportsWhatTheDeviceAnswered) {
    ASSERT_NO_FATAL_FAILURE(startUp());
    qmg2sim::DeviceModel &device = attachDevice(1, Device([](auto &c) { c.lateReplyMs = 3000; }));
    press(PANEL_CONNECT);
    ASSERT_EQ(messages(), kConnectedText);
    device.scriptRS({"672"}); // the centre: GB, SDP=2, RS, SV=2
    typeSolutionCurrent("14.9");
    PressStopOnceHeard(&device, "SV=2");

    press(PANEL_SOLUTION_CAL);

    EXPECT_EQ(device.commands().back(), "SV=2");
    EXPECT_EQ(countCommands(device, "SV="), 1);
    EXPECT_EQ(QMGen2_StopRequest, 1); // Stop was pressed while SV=2 waited
    EXPECT_EQ(device.savedSV(), 2);
    EXPECT_EQ(messages(), kSolutionDoneText);
    EXPECT_EQ(solutionLed(), VAL_GREEN);
    ASSERT_EQ(events.back().kind, CAL_EVENT_END);
    EXPECT_EQ(events.back().outcome.result, CAL_OUTCOME_DONE);
}
