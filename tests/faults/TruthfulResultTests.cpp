// What the tool reports must be true of the device: a line that arrived
// before a request is never its answer, and a calibration that would leave
// the device outside its band is never reported as done. Whole program on
// the in-memory platform, in virtual time.
#include "FaultFixture.h"

#include "MemPlatform.h"
#include "calibration/CalibrationEvents.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"
#include "records/RecordFormat.h"
#include "testinfo/QMGen2TestInfo.h"

#include <filesystem>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

std::vector<CalibrationEvent> events;

void Keep(const CalibrationEvent &event) {
    events.push_back(event);
}

class TruthTest : public FaultTest {
  protected:
    void SetUp() override {
        FaultTest::SetUp();
        events.clear();
        calibration::AddEventListener(Keep);
    }
    void TearDown() override {
        calibration::RemoveEventListeners();
        FaultTest::TearDown();
    }
};

qmg2sim::DeviceConfig Device(std::function<void(qmg2sim::DeviceConfig &)> set) {
    qmg2sim::DeviceConfig c;
    set(c);
    return c;
}

// ---- one request, one answer: device faults x exchange ----

enum class Run { Blank, Solution };

struct AnswerCase {
    const char *name;
    qmg2sim::DeviceConfig device;
    Run run;
    CalibrationResult result;
    std::string message;      // what the operator reads afterwards
    std::string deviceLine;   // quoted in the outcome; "" when no line decided it
    const char *recorded;     // the record row's result
    bool savedAnyway = false; // a failed run after which the device did save (what it holds is wrong)
};

const std::string kUnknown = "unknown: the device may have saved; check it before use";
std::string Refused(const std::string &command, const std::string &line) {
    return "The device refused " + command + ": \"" + line + "\"";
}
std::string NoReading(const std::string &command, const std::string &line) {
    return "The device's answer to " + command + " is not a reading: \"" + line + "\"";
}
std::string Unasked(const std::string &command, const std::string &line) {
    return "The device sent a line that answers no request (before or during " + command + "): \"" + line +
           "\"";
}
std::string AfterSave(const std::string &save, const std::string &line) {
    return "The device acknowledged " + save + " and then sent \"" + line +
           "\": the save is not confirmed. Calibrate again.";
}
qmg2sim::DeviceConfig Refuse(const char *prefix, const char *line) {
    return Device([&](auto &c) { c.refusePrefix = prefix, c.refuseLine = line; });
}
qmg2sim::DeviceConfig Answer(const char *prefix, const char *line) {
    return Device([&](auto &c) { c.answerPrefix = prefix, c.answerLine = line; });
}

// Blank: SDP=2, IDP=64, SDP=1, RS (0 after IDP=64), SV=1. Solution with
// 14.9 mA: GB (25), SDP=2, RS (700), single IDP=1 steps towards 672, SV=2.
// clang-format off
const AnswerCase answerCases[] = {
    {"SoundBlank", {}, Run::Blank, CalibrationResult::Done, kBlankDoneText, "", "done"},
    {"SoundSolution", {}, Run::Solution, CalibrationResult::Done, kSolutionDoneText, "", "done"},
    {"EchoOfEveryCommand", Device([](auto &c) { c.echoCommands = true; }), Run::Solution,
     CalibrationResult::Done, kSolutionDoneText, "", "done"},
    {"EchoBeforeEveryAck", Device([](auto &c) { c.echoBeforeAck = true; }), Run::Blank,
     CalibrationResult::Done, kBlankDoneText, "", "done"},
    // Refusals end the exchange at once; the device did nothing.
    {"NackToSdp", Refuse("SDP=", "NACK"), Run::Blank, CalibrationResult::Failed, Refused("SDP=2", "NACK"), "NACK", "failed"},
    {"ErrorToIdp", Refuse("IDP=", "ERR 3"), Run::Blank, CalibrationResult::Failed, Refused("IDP=64", "ERR 3"), "ERR 3", "failed"},
    {"NakToSave", Refuse("SV=", "NAK"), Run::Blank, CalibrationResult::Failed, Refused("SV=1", "NAK"), "NAK", "failed"},
    {"AckInsideAWord", Refuse("SV=", "ACKERR"), Run::Solution, CalibrationResult::Failed, Refused("SV=2", "ACKERR"), "ACKERR", "failed"},
    {"AckBesideAnError", Refuse("IDP=", "ERR ACK"), Run::Solution, CalibrationResult::Failed, Refused("IDP=1", "ERR ACK"), "ERR ACK", "failed"},
    {"FailToDdpWithControlBytes", Refuse("SDP=", "FAIL\x01\xff"), Run::Solution, CalibrationResult::Failed,
     Refused("SDP=2", "FAIL\\x01\\xFF"), "FAIL\\x01\\xFF", "failed"},
    // Readings: a whole decimal integer, nothing else.
    {"ReadingWithLetters", Answer("RS", "12abc"), Run::Blank, CalibrationResult::Failed, NoReading("RS", "12abc"), "12abc", "failed"},
    {"BlankReadingLine", Answer("RS", " "), Run::Blank, CalibrationResult::Failed, NoReading("RS", " "), " ", "failed"},
    {"DecimalReading", Answer("RS", "1.5"), Run::Solution, CalibrationResult::Failed, NoReading("RS", "1.5"), "1.5", "failed"},
    {"AckAsReading", Answer("RS", "ACK"), Run::Blank, CalibrationResult::Failed, NoReading("RS", "ACK"), "ACK", "failed"},
    {"ReadingTooLarge", Answer("RS", "99999999999"), Run::Blank, CalibrationResult::Failed,
     NoReading("RS", "99999999999"), "99999999999", "failed"},
    {"GbWithLetters", Answer("GB", "25x"), Run::Solution, CalibrationResult::Failed, NoReading("GB", "25x"), "25x", "failed"},
    {"NegativeGb", Answer("GB", "-5"), Run::Solution, CalibrationResult::Failed,
     "The device's blank value (GB) is -5: run the blank calibration again before the solution calibration.", "", "failed"},
    // A blank value of 0 is as good as any: the target is the counts themselves (697).
    {"ZeroGb", Answer("GB", "0"), Run::Solution, CalibrationResult::Done, kSolutionDoneText, "", "done"},
    {"GbNotBelowTheCounts", Answer("GB", "697"), Run::Solution, CalibrationResult::Failed,
     "The device's blank value (GB) is 697, not below the 697 counts of the solution current: check the current "
     "entered and run the blank calibration again.", "", "failed"},
    // Lines that answer no request.
    {"EveryReplyTwice", Device([](auto &c) { c.doubleReplies = true; }), Run::Solution, CalibrationResult::Failed,
     Unasked("SDP=2", "25"), "25", "failed"},
    // 12 s late: the answer to the first send arrives after the second send.
    {"LateAnswerAfterTheReSend", Device([](auto &c) { c.lateReplyMs = 12000; }), Run::Blank, CalibrationResult::Failed,
     Unasked("SDP=2", "ACK"), "ACK", "failed"},
    // After the first IDP=20's reply (the 5th command of the run), during its 4 s pause.
    {"LineDuringThePause", Device([](auto &c) { c.idleLine = "5"; c.idleAfterCommand = 5; }), Run::Blank,
     CalibrationResult::Failed, Unasked("RS", "5"), "5", "failed"},
    {"FloodOfLines", Device([](auto &c) { c.idleLine = "noise"; c.idleLineCount = 100; c.idleAfterCommand = 5; }),
     Run::Blank, CalibrationResult::Failed, Unasked("RS", "noise"), "noise", "failed"},
    // The acknowledged exchanges listen past it; the first RS takes it for its answer.
    {"NoiseLineBeforeEveryReply", Device([](auto &c) { c.noiseBefore = "x\r\n"; }), Run::Blank, CalibrationResult::Failed,
     NoReading("RS", "x"), "x", "failed"},
    // A restart after SDP=1 (the 3rd command): the banner comes during the 5 s pause.
    {"RebootBetweenSteps", Device([](auto &c) { c.rebootAfterCommand = 3; }), Run::Blank, CalibrationResult::Failed,
     Unasked("RS", "QMG2 Quillmere Gen2 boot"), "QMG2 Quillmere Gen2 boot", "failed"},
    // Done is what the device holds after its save, read back: a line that
    // contradicts the acknowledged save, at once or 0.3 s later, a reading
    // that moves at the save, or readings that straddle the band's edge.
    {"ErrRightAfterTheSaveAck", Device([](auto &c) { c.lineAfterSaveAck = "ERR"; }), Run::Solution,
     CalibrationResult::Failed, AfterSave("SV=2", "ERR"), "ERR", "failed", true},
    {"ErrSoonAfterTheSaveAck", Device([](auto &c) { c.lineAfterSaveAck = "ERR"; c.lineAfterSaveMs = 300; }),
     Run::Blank, CalibrationResult::Failed, AfterSave("SV=1", "ERR"), "ERR", "failed", true},
    {"ReadingShiftsAtTheSave", Device([](auto &c) { c.shiftAtSave = 40; }), Run::Blank, CalibrationResult::Failed,
     "After the save the device reads 40 (40, 40, 40), outside the accepted 0 to 30. Calibrate again.", "",
     "failed", true},
    {"NoisyAtTheBandsEdge", Device([](auto &c) { c.blankReading = 32; c.noise = 3; c.seed = 7; }), Run::Blank,
     CalibrationResult::Failed, "After the save the device reads 34 (29, 34, 34), outside the accepted 0 to 30. "
     "Calibrate again.", "", "failed", true},
    // A NUL inside a reading makes it no reading (it used to read as 1).
    {"NulInsideAReading", Device([](auto &c) { c.answerPrefix = "RS"; c.answerLine = "1234"; c.nulInReading = true; }),
     Run::Blank, CalibrationResult::Failed, NoReading("RS", "1\\x00234"), "1\\x00234", "failed"},
    // The link goes after SV= went out: nobody can know.
    {"UnplugAfterTheSave", Device([](auto &c) { c.unplugOnSave = true; }), Run::Solution, CalibrationResult::Unknown,
     kUnknown, "", "unknown"},
};
// clang-format on

class AnswerTest : public TruthTest, public ::testing::WithParamInterface<AnswerCase> {};

// The record row's third field (date, procedure, result, ...).
std::string RecordedResult(const std::string &csv) {
    const size_t last = csv.rfind("\r\n", csv.size() - 3);
    std::string row = csv.substr(last == std::string::npos ? 0 : last + 2);
    const size_t first = row.find(',');
    const size_t second = row.find(',', first + 1);
    return row.substr(second + 1, row.find(',', second + 1) - second - 1);
}

// Whether the record's last row has an as found reading: the run read the device.
bool RecordedAsFound(const std::string &csv) {
    std::vector<CalibrationRecordEntry> entries;
    CalibrationRecord_Split(csv, entries);
    if (entries.size() < 2)
        return false;
    for (size_t i = 0; i < entries[0].fields.size(); ++i)
        if (entries[0].fields[i] == "As found")
            return !CalibrationRecord_Field(entries.back(), static_cast<int>(i)).empty();
    return false;
}

} // namespace

TEST_P(AnswerTest, NoRunEndsDoneUnlessTheDeviceSavedWhatItMeant) {
    const AnswerCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startUp());
    attachDevice(1);
    press(PANEL_CONNECT);
    ASSERT_EQ(messages(), kConnectedText);
    const std::string records = dir->file("records");
    std::filesystem::create_directory(TestWorkDir::Path(records));
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_CERTIFICATE_LOCATION, 0, records.c_str()), 1);
    qmg2sim::DeviceModel &device =
        attachDevice(1, c.device); // same port, still open: the fault from the run on

    const bool blank = c.run == Run::Blank;
    if (!blank)
        typeSolutionCurrent("14.9");
    press(blank ? PANEL_BLANK_CAL : PANEL_SOLUTION_CAL);

    ASSERT_EQ(events.back().kind, CAL_EVENT_END);
    const CalibrationOutcome &outcome = events.back().outcome;
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(std::string(outcome.message), c.message);
    EXPECT_EQ(std::string(outcome.deviceLine), c.deviceLine);
    EXPECT_EQ(messages(), c.message);
    EXPECT_EQ(blank ? blankLed() : solutionLed(), c.result == CalibrationResult::Done ? VAL_GREEN : VAL_RED);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
    EXPECT_TRUE(popups().empty());
    // What the device itself did.
    const int meant = blank ? 1 : 2;
    if (c.result == CalibrationResult::Failed) {
        EXPECT_EQ(device.saveCount(), c.savedAnyway ? 1 : 0);
    } else {
        EXPECT_EQ(device.savedSV(), meant);
        EXPECT_EQ(device.selectedSDP(), meant);
        if (blank)
            EXPECT_LE(device.reading(), 30);
        else
            EXPECT_NEAR(device.reading(), 672, 60);
    }
    EXPECT_EQ(RecordedResult(dir->read("records/QMG2_Calibration_Record.csv")), c.recorded);
    // The certificate agrees: PASS only when done, UNKNOWN when nobody knows, FAIL after a
    // failure that read the device, and none after one that did not.
    const std::vector<Document> &pages = mem::Documents();
    const bool read = RecordedAsFound(dir->read("records/QMG2_Calibration_Record.csv"));
    ASSERT_EQ(pages.size(), c.result != CalibrationResult::Failed || read ? 1u : 0u);
    if (pages.empty())
        return;
    std::string verdict;
    for (const DocumentLine &line : pages[0].lines)
        if (line.kind == DOC_VERDICT)
            verdict = line.text;
    EXPECT_EQ(verdict.substr(0, verdict.find(' ')), c.result == CalibrationResult::Done      ? "PASS"
                                                    : c.result == CalibrationResult::Unknown ? "UNKNOWN"
                                                                                             : "FAIL");
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerTest, ::testing::ValuesIn(answerCases), ParamName);

// The connection discards what waits before VER: a handshake answered in two
// lines gives the true version, and the calibration after it finds nothing unread.
TEST_F(TruthTest, HandshakeOfTwoLinesLeavesNothingForTheVersionOrTheRun) {
    ASSERT_NO_FATAL_FAILURE(startUp());
    qmg2sim::DeviceModel &device =
        attachDevice(1, Device([](auto &c) { c.handshakeLine = "QMG2 ready\r\nBOOT OK"; }));
    press(PANEL_CONNECT);
    ASSERT_EQ(messages(), kConnectedText);
    EXPECT_EQ(QMGen2_FirmwareVersionStr, std::string("2.07.013"));
    press(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText);
    EXPECT_EQ(device.savedSV(), 1);
}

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
const std::string kLimitPopup = std::string("Calibration Error Message|") + Told(kLimitText);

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
    // A step of 100 counts crosses the centre from 700 to 600 and is undone
    // back to 700, inside the band: saved.
    {"UndoneStepLeavesAReadingInsideTheBand", Device([](auto &c) { c.countsPerStep = 100; }), {}, true,
     {"IDP=1", "RS", "DDP=1", "SV=2", "RS", "RS", "RS"}},
    // Six steps that barely move the reading: it ends at 726, inside the band, and is saved.
    {"SixStepsEndingInsideTheBand", {}, {"720", "731", "730", "729", "728", "727", "726"}, true,
     {"IDP=1", "RS", "SV=2", "RS", "RS", "RS"}},
    // Six steps that end at a bound of the band, or one count beyond it.
    {"SixStepsEndingAtTheUpperBound", {}, {"725", "727", "728", "729", "730", "731", "732"}, true,
     {"IDP=1", "RS", "SV=2", "RS", "RS", "RS"}},
    {"SixStepsEndingOneAboveTheUpperBound", {}, {"725", "728", "729", "730", "731", "732", "733"}, false,
     {"IDP=1", "RS"}},
    {"SixStepsEndingAtTheLowerBound", {}, {"620", "617", "616", "615", "614", "613", "612"}, true,
     {"DDP=1", "RS", "SV=2", "RS", "RS", "RS"}},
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
        EXPECT_EQ(end.outcome.result, CalibrationResult::Done);
    } else {
        EXPECT_EQ(messages(), AfterPopup(kSolutionWaitingText, kLimitText));
        EXPECT_EQ(solutionLed(), VAL_RED);
        EXPECT_EQ(device.saveCount(), 0);
        EXPECT_EQ(popups(), std::vector<std::string>{kLimitPopup});
        EXPECT_EQ(end.outcome.result, CalibrationResult::Failed);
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

    // The save and its read-back run through the stop.
    EXPECT_EQ(Commands(device.commands().end() - 4, device.commands().end()),
              (Commands{"SV=2", "RS", "RS", "RS"}));
    EXPECT_EQ(countCommands(device, "SV="), 1);
    EXPECT_EQ(QMGen2_StopRequest, 1); // Stop was pressed while SV=2 waited
    EXPECT_EQ(device.savedSV(), 2);
    EXPECT_EQ(messages(), kSolutionDoneText);
    EXPECT_EQ(solutionLed(), VAL_GREEN);
    ASSERT_EQ(events.back().kind, CAL_EVENT_END);
    EXPECT_EQ(events.back().outcome.result, CalibrationResult::Done);
}
