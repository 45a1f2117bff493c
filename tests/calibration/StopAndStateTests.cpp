// The Stop button, the controls and the indicator while a calibration runs,
// and the solution current shown at start-up.
#include "CalibrationFixture.h"

#include "MemPlatform.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"
#include "testinfo/QMGen2TestInfo.h"

#include <optional>

TEST_F(CalibrationTest, BlankStoppedDuringTheFirstPauseStillReadsThenReportsStopped) {
    ASSERT_NO_FATAL_FAILURE(connect());
    std::string afterPress;
    pressStopAfter("SDP=1", 2000, [&] { afterPress = controlStates(); });

    press(PANEL_BLANK_CAL);

    // The stop cuts the pause short; RS still goes out, five times without
    // waiting for a reply, and no IDP=20 or SV= follows.
    EXPECT_EQ(sentSinceConnect(), (Commands{"SDP=2", "IDP=64", "SDP=1", "RS", "RS", "RS", "RS", "RS"}));
    EXPECT_EQ(afterPress, kStopPressed);
    EXPECT_EQ(messages(), "Blank Calibration was stopped by the user.");
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED), VAL_WHITE);
    EXPECT_EQ(QMGen2_BlankCalLedColor, VAL_WHITE);
    EXPECT_EQ(QMGen2_BlankCalLedBlinking, 0);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
    EXPECT_EQ(device->savedSV(), -1);

    // The stop belonged to that run: the next one runs to its end.
    press(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText);
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED), VAL_GREEN);
    EXPECT_EQ(device->savedSV(), 1);
}

TEST_F(CalibrationTest, SolutionStoppedDuringTheFineApproach) {
    ASSERT_NO_FATAL_FAILURE(connect()); // reading 700: in the band for 14.9 mA, above the centre 672
    typeSolutionCurrent("14.9");
    pressStopAfter("IDP=1", 2000);

    press(PANEL_SOLUTION_CAL);

    EXPECT_EQ(sentSinceConnect(), (Commands{"GB", "SDP=2", "RS", "IDP=1", "RS", "RS", "RS", "RS", "RS"}));
    EXPECT_EQ(messages(), "Solution Calibration was stopped by the user.");
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_SOLUTION_CAL_LED), VAL_WHITE);
    EXPECT_EQ(QMGen2_SolutionCalLedBlinking, 0);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
    EXPECT_EQ(device->savedSV(), -1);
    EXPECT_TRUE(mem::Popups().empty());
}

// Stop pressed in the last pause before the save: SV= never goes out, the
// device keeps the setting it had, and the run ends stopped. In the fine
// approach that pause is followed by the save whatever the reading (the
// sixth step, an undone step), so only the stop keeps it from going out.
namespace {

struct StopBeforeSaveCase {
    const char *name;
    int button;
    int countsPerStep;   // how far one IDP/DDP step moves the device's own reading (700)
    Commands rs;         // scripted RS replies
    std::string stopAt;  // Stop is pressed 2 s after the device received this command ...
    int occurrence;      // ... for this time
    Commands sent;       // what the device receives after the connection
    const char *stopped; // the stopped text
    int led;
};

const char kSolutionStopped[] = "Solution Calibration was stopped by the user.";
const Commands fiveRs = times(5, {"RS"}); // RS under the stop request: not waited for

// clang-format off
const StopBeforeSaveCase stopBeforeSaveCases[] = {
    // The step that would bring the reading to 12 has gone out; its pause is the last.
    {"BlankAfterTheLastStep", PANEL_BLANK_CAL, 2, {"31", "12"}, "IDP=20", 1,
     Commands{"SDP=2", "IDP=64", "SDP=1", "RS", "IDP=20"} + fiveRs, kBlankStoppedText, PANEL_BLANK_CAL_LED},
    // The sixth single step ends the approach: its pause is the last before SV=2.
    {"SolutionSixthFineStep", PANEL_SOLUTION_CAL, 0, {}, "IDP=1", 6,
     Commands{"GB", "SDP=2", "RS"} + times(5, {"IDP=1", "RS"}) + Commands{"IDP=1"} + fiveRs, kSolutionStopped,
     PANEL_SOLUTION_CAL_LED},
    // 669 to 676 crossed the centre 672 for the worse: the step is undone, and
    // the pause after the undoing step is the last before SV=2.
    {"SolutionUndoneFineStep", PANEL_SOLUTION_CAL, 2, {"660", "669", "676"}, "IDP=1", 1,
     Commands{"GB", "SDP=2", "RS", "DDP=1", "RS", "DDP=1", "RS", "IDP=1"}, kSolutionStopped,
     PANEL_SOLUTION_CAL_LED},
};
// clang-format on

class StopBeforeSaveTest : public CalibrationTest,
                           public ::testing::WithParamInterface<StopBeforeSaveCase> {};

} // namespace

TEST_P(StopBeforeSaveTest, SaveNeverGoesOutAndTheRunEndsStopped) {
    const StopBeforeSaveCase &c = GetParam();
    qmg2sim::DeviceConfig config;
    config.countsPerStep = c.countsPerStep;
    ASSERT_NO_FATAL_FAILURE(connect(config));
    if (!c.rs.empty())
        device->scriptRS(c.rs);
    if (c.button == PANEL_SOLUTION_CAL)
        typeSolutionCurrent("14.9");
    pressStopAfter(c.stopAt, 2000, {}, c.occurrence);

    press(c.button);

    EXPECT_EQ(sentSinceConnect(), c.sent);
    EXPECT_EQ(device->saveCount(), 0);
    EXPECT_EQ(device->savedSV(), -1);
    EXPECT_EQ(messages(), c.stopped);
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, c.led), VAL_WHITE);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
    EXPECT_TRUE(mem::Popups().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, StopBeforeSaveTest, ::testing::ValuesIn(stopBeforeSaveCases), ParamName);

// Stop in the pause after the set-up: RS still goes out five times, its
// answers come after the run has ended, and they belong to it. The next run
// starts clean, every time, and ends done.
TEST_F(CalibrationTest, AStopNeverSpoilsTheNextRun) {
    qmg2sim::DeviceConfig config;
    config.replyDelayMs = 300; // the answers of the stopped RS arrive after the run has ended
    ASSERT_NO_FATAL_FAILURE(connect(config));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        pressStopAfter("SDP=1", 2000, {}, run + 1);
        press(PANEL_BLANK_CAL);
        EXPECT_EQ(messages(), kBlankStoppedText);
        mem::RunFor(1000); // the operator presses again a moment later
        device->scriptRS({"12"});
        press(PANEL_BLANK_CAL);
        EXPECT_EQ(messages(), kBlankDoneText);
        EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED), VAL_GREEN);
    }
    EXPECT_EQ(device->saveCount(), 2);
}

// Once SV= has gone out, the device saves whatever Stop does: the outcome is
// the device's answer, never "stopped". The first SV=1 goes unanswered and
// its 10 s wait runs out despite the stop.
TEST_F(CalibrationTest, StopWhileSaveWaitsForItsAcknowledgementDoesNotInterruptIt) {
    ASSERT_NO_FATAL_FAILURE(connect());
    device->scriptRS({"30"});
    device->scriptReplies("SV=", {""});
    pressStopAfter("SV=1", 2000);

    press(PANEL_BLANK_CAL);

    // The read-back after the save runs through the stop too.
    EXPECT_EQ(sentSinceConnect(),
              (Commands{"SDP=2", "IDP=64", "SDP=1", "RS", "SV=1", "SV=1", "RS", "RS", "RS"}));
    EXPECT_EQ(messages(), kBlankDoneText);
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED), VAL_GREEN);
    EXPECT_EQ(device->savedSV(), 1);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
}

TEST_F(CalibrationTest, StopWhileSaveIsNeverAcknowledgedReportsTheCommunicationFailure) {
    ASSERT_NO_FATAL_FAILURE(connect());
    device->scriptRS({"30"});
    device->scriptReplies("SV=", {"", "", "", "", ""});
    pressStopAfter("SV=1", 2000);

    press(PANEL_BLANK_CAL);

    EXPECT_EQ(sentSinceConnect(),
              (Commands{"SDP=2", "IDP=64", "SDP=1", "RS", "SV=1", "SV=1", "SV=1", "SV=1", "SV=1"}));
    EXPECT_EQ(messages(), Told(kCommFailureText));
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED), VAL_RED);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
}

TEST_F(CalibrationTest, WhileRunningOnlyStopIsEnabledAndTheIndicatorBlinks) {
    ASSERT_NO_FATAL_FAILURE(connect());
    device->scriptRS({"100", "12"});
    std::vector<std::string> states;
    std::vector<int> colours;
    std::vector<int> storedColours;
    const long long pressedAt = mem::NowMs();
    for (long long t = 1500; t <= 4500; t += 1000)
        mem::At(pressedAt + t, [&] {
            states.push_back(controlStates());
            colours.push_back(mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED));
            storedColours.push_back(QMGen2_BlankCalLedColor);
        });

    press(PANEL_BLANK_CAL);

    EXPECT_EQ(states, std::vector<std::string>(4, kCalibrationRunning));
    ASSERT_EQ(colours.size(), 4u);
    EXPECT_EQ(colours, storedColours);
    for (size_t i = 1; i < colours.size(); ++i) {
        EXPECT_TRUE(colours[i] == VAL_GREEN || colours[i] == VAL_WHITE);
        EXPECT_NE(colours[i], colours[i - 1]) << "one colour change a second";
    }
    EXPECT_EQ(messages(), "Blank Calibration was done successfully.");
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED), VAL_GREEN);
    EXPECT_EQ(controlStates(), kCalibrationEnded);

    // A second run starts from the end state again and ends the same way.
    device->scriptRS({"12"});
    press(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), "Blank Calibration was done successfully.");
    EXPECT_EQ(device->saveCount(), 2);
}

TEST_F(CalibrationTest, PausesLastTheirSecondsOfTimerTicks) {
    ASSERT_NO_FATAL_FAILURE(connect());
    device->scriptRS({"31", "12"});
    const long long pressedAt = mem::NowMs();

    press(PANEL_BLANK_CAL);

    // 5 s before the first reading, 4 s after the IDP=20 and 1 s of silence
    // after the save's acknowledgement, each up to a tick longer; the
    // exchanges themselves take milliseconds.
    const long long elapsed = mem::NowMs() - pressedAt;
    EXPECT_GE(elapsed, 10000);
    EXPECT_LT(elapsed, 13500);
    EXPECT_EQ(messages(), "Blank Calibration was done successfully.");
}

TEST_F(CalibrationTest, WaitingTextAndRunningIndicatorAtTheStart) {
    ASSERT_NO_FATAL_FAILURE(connect());
    typeSolutionCurrent("14.9");
    device->scriptRS({"672"});
    std::string message;
    int colour = 0, blinking = 0;
    mem::At(mem::NowMs() + 10, [&] {
        message = messages();
        colour = QMGen2_SolutionCalLedColor;
        blinking = QMGen2_SolutionCalLedBlinking;
    });

    press(PANEL_SOLUTION_CAL);

    EXPECT_EQ(message, "Solution Calibration...Please wait...");
    EXPECT_EQ(colour, VAL_GREEN);
    EXPECT_EQ(blinking, 1);
    EXPECT_EQ(messages(), "Solution Calibration was done successfully.");
}

struct ShownCase {
    const char *name;
    std::optional<int> stored; // thousandths saved before start-up; nullopt: no settings file
    const char *shown;
};

class StoredCurrentShownTest : public CalibrationTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(StoredCurrentShownTest, EntryShowsTheStoredCurrentWithTwoDecimals) {
    if (const std::optional<int> stored = GetParam().stored) {
        ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_SOLUTION_CURRENT, *stored, nullptr), 1);
    }
    ASSERT_NO_FATAL_FAILURE(startUp());
    EXPECT_EQ(solutionEntry(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredCurrentShownTest,
                         ::testing::Values(ShownCase{"DefaultFile", std::nullopt, "14.90"},
                                           ShownCase{"MinusOneThousandth", -1, "-0.00"},
                                           ShownCase{"Rounded", 1005, "1.00"},
                                           ShownCase{"Large", 2147483647, "2147483.75"}),
                         [](const auto &param) { return std::string(param.param.name); });
