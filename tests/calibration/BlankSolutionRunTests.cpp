// Whole calibration runs, one table row each: what the device receives after
// the connection, what the operator sees at the end, and what is stored.
#include "CalibrationFixture.h"

#include "MemPlatform.h"
#include "calibration/QMGen2Calibration.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"

#include <optional>

namespace {

const char solutionWaiting[] = "Solution Calibration...Please wait...";

const char limitTitle[] = "Calibration Error Message";
const char entryTitle[] = "Solution Calibration";

const Commands blankSetup = {"SDP=2", "IDP=64", "SDP=1", "RS"};
const Commands solutionSetup = {"GB", "SDP=2", "RS"};
// After the save's acknowledgement the device is read back.
const Commands readBack = {"RS", "RS", "RS"};

struct RunCase {
    const char *name;
    int button;             // PANEL_BLANK_CAL or PANEL_SOLUTION_CAL
    std::string entry;      // typed into PANEL_SOLUTION_CURRENT first (solution only)
    uint32_t gb;            // the device's GB value
    int reading;            // its own reading of the selected channel
    int countsPerStep;      // how far one IDP/DDP step moves it
    Commands rs;            // scripted RS replies, before its own reading
    std::string silenced;   // commands with this prefix get no reply
    Commands sent;          // what the device receives after the connection
    std::string message;    // message box at the end
    int colour;             // the procedure's indicator at the end
    std::string popupTitle; // the one popup shown, "" for none
    std::string popupText;
    std::optional<std::string>
        stored; // value of the settings file's solution current line; nullopt: unchanged
};

// clang-format off
const RunCase runCases[] = {
    // Blank: down to 30 or less with IDP=20 steps, at most four of them.
    {"BlankFirstReading30", PANEL_BLANK_CAL, "", 25, 120, 2, {"30"}, "",
     blankSetup + Commands{"SV=1"} + readBack, kBlankDoneText, VAL_GREEN, "", "", std::nullopt},
    {"BlankOneStep", PANEL_BLANK_CAL, "", 25, 120, 2, {"31", "12"}, "",
     blankSetup + Commands{"IDP=20", "RS", "SV=1"} + readBack, kBlankDoneText, VAL_GREEN, "", "", std::nullopt},
    {"BlankFourStepsThenLimit", PANEL_BLANK_CAL, "", 25, 120, 2, {"100", "90", "80", "70", "60"}, "",
     blankSetup + times(4, {"IDP=20", "RS"}), kBlankWaitingText, VAL_RED, limitTitle, kLimitText, std::nullopt},
    // An RS line without a number is no reading: the run ends there and says why.
    {"BlankReadingWithoutNumberIsNoReading", PANEL_BLANK_CAL, "", 25, 120, 2, {"OK"}, "",
     blankSetup, "The device's answer to RS is not a reading: \"OK\"", VAL_RED, "", "", std::nullopt},
    {"BlankNegativeReadingIsLargeUnsigned", PANEL_BLANK_CAL, "", 25, 120, 2, {"-5", "12"}, "",
     blankSetup + Commands{"IDP=20", "RS", "SV=1"} + readBack, kBlankDoneText, VAL_GREEN, "", "", std::nullopt},
    {"BlankSdpNeverAcknowledged", PANEL_BLANK_CAL, "", 25, 120, 2, {}, "SDP=",
     times(5, {"SDP=2"}), kCommFailureText, VAL_RED, "", "", std::nullopt},
    {"BlankRsNeverAnswered", PANEL_BLANK_CAL, "", 25, 120, 2, {}, "RS",
     Commands{"SDP=2", "IDP=64", "SDP=1"} + times(5, {"RS"}), kRsFailureText, VAL_RED, "", "", std::nullopt},
    {"BlankSaveNeverAcknowledged", PANEL_BLANK_CAL, "", 25, 120, 2, {"30"}, "SV=",
     blankSetup + times(5, {"SV=1"}), kCommFailureText, VAL_RED, "", "", std::nullopt},

    // Solution entry: invalid texts store and send nothing.
    {"EntryEmpty", PANEL_SOLUTION_CAL, "", 25, 700, 2, {}, "",
     {}, solutionWaiting, VAL_RED, entryTitle, kInvalidEntryText, std::nullopt},
    {"EntrySpacesOnly", PANEL_SOLUTION_CAL, "   ", 25, 700, 2, {}, "",
     {}, solutionWaiting, VAL_RED, entryTitle, kInvalidEntryText, std::nullopt},
    {"EntryLonePoint", PANEL_SOLUTION_CAL, ".", 25, 700, 2, {}, "",
     {}, solutionWaiting, VAL_RED, entryTitle, kInvalidEntryText, std::nullopt},
    {"EntryLetters", PANEL_SOLUTION_CAL, "abc", 25, 700, 2, {}, "",
     {}, solutionWaiting, VAL_RED, entryTitle, kInvalidEntryText, std::nullopt},
    {"EntryMinusSign", PANEL_SOLUTION_CAL, "-14.9", 25, 700, 2, {}, "",
     {}, solutionWaiting, VAL_RED, entryTitle, kInvalidEntryText, std::nullopt},
    // 99 characters, the last outside ASCII (two bytes): read whole, so it is seen.
    {"EntryNonAsciiAsItsNinetyNinthCharacter", PANEL_SOLUTION_CAL, "14.9" + std::string(94, '0') + "\xC2\xB5", 25,
     700, 2, {}, "", {}, solutionWaiting, VAL_RED, entryTitle, kInvalidEntryText, std::nullopt},
    // Out of range: stored all the same (5.99 is 5.98999977 as a float), nothing sent.
    {"EntryJustBelowRange", PANEL_SOLUTION_CAL, "5.99", 25, 700, 2, {}, "",
     {}, solutionWaiting, VAL_RED, entryTitle, kRangeText, "5.989000"},
    {"EntryJustAboveRange", PANEL_SOLUTION_CAL, "19.51", 25, 700, 2, {}, "",
     {}, solutionWaiting, VAL_RED, entryTitle, kRangeText, "19.510000"},
    // Its thousandths do not fit an int: not stored, rejected by the range test.
    {"EntryTooLargeToStore", PANEL_SOLUTION_CAL, "3000000", 25, 700, 2, {}, "",
     {}, solutionWaiting, VAL_RED, entryTitle, kRangeText, std::nullopt},

    // A first reading at the band's centre saves at once; the centre shows
    // the target and band arithmetic at work.
    {"CentreAt14_9", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2, {"672"}, "",
     solutionSetup + Commands{"SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "14.899000"},
    {"CentreAtRangeBottom", PANEL_SOLUTION_CAL, "6", 25, 700, 2, {"103"}, "",
     solutionSetup + Commands{"SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "6.000000"},
    {"CentreAtRangeTopCappedBand", PANEL_SOLUTION_CAL, "19.5", 1, 700, 2, {"977"}, "",
     solutionSetup + Commands{"SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "19.500000"},
    // A band capped at 1023 (930..1023) or at 0 (0..61) whose bounds sum up
    // odd: the centre is rounded down, and a reading there is saved as it stands.
    {"CentreRoundedDownInABandCappedAt1023", PANEL_SOLUTION_CAL, "19.5", 2, 700, 2, {"976"}, "",
     solutionSetup + Commands{"SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "19.500000"},
    {"CentreRoundedDownInABandCappedAt0", PANEL_SOLUTION_CAL, "6", 127, 700, 2, {"30"}, "",
     solutionSetup + Commands{"SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "6.000000"},
    // A blank value at or above the counts leaves no target: nothing is stepped.
    {"GbNotBelowTheCountsLeavesNoTarget", PANEL_SOLUTION_CAL, "6", 200, 700, 2, {"30"}, "",
     Commands{"GB"}, "The device's blank value (GB) is 200, not below the 128 counts of the solution current: "
     "check the current entered and run the blank calibration again.", VAL_RED, "", "", "6.000000"},
    {"CentreWithSpacedEntry", PANEL_SOLUTION_CAL, "1 2 . 5", 25, 700, 2, {"519"}, "",
     solutionSetup + Commands{"SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "12.500000"},
    {"CentreWithTextAfterTheNumber", PANEL_SOLUTION_CAL, "12.5.3", 25, 700, 2, {"519"}, "",
     solutionSetup + Commands{"SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "12.500000"},
    // Only the first 99 characters are read: the x falls off.
    {"CentreWithEntryCutAt99", PANEL_SOLUTION_CAL, "14.9" + std::string(95, '0') + "x", 25, 700, 2, {"672"}, "",
     solutionSetup + Commands{"SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "14.899000"},

    // Stages (target 672, band 612..732, centre 672).
    {"StagesRaiseUntilTheLimit", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2, {"250", "300", "330", "360"}, "",
     solutionSetup + Commands{"DDP=40", "RS", "DDP=20", "RS", "DDP=20", "RS"},
     solutionWaiting, VAL_RED, limitTitle, kLimitText, "14.899000"},
    {"StagesReachTheBandThenFineApproach", PANEL_SOLUTION_CAL, "14.9", 25, 100, 10, {}, "",
     solutionSetup + Commands{"DDP=40", "RS", "DDP=20", "RS"} + times(3, {"IDP=1", "RS"}) + Commands{"SV=2"} + readBack,
     kSolutionDoneText, VAL_GREEN, "", "", "14.899000"},
    {"StagesCrossTheTargetThenSingleStepsUntilTheLimit", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2,
     Commands{"800", "540", "800"} + times(11, {"800"}), "",
     solutionSetup + Commands{"IDP=10", "RS", "DDP=5", "RS"} + times(11, {"IDP=1", "RS"}),
     solutionWaiting, VAL_RED, limitTitle, kLimitText, "14.899000"},
    // Stage 40 passed over (gap 192), stage 20 left once the gap is below 168.
    {"StagesStepDownWhenTheGapFallsBelowTheThreshold", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2,
     {"480", "520", "580", "620", "672"}, "",
     solutionSetup + Commands{"DDP=20", "RS", "DDP=10", "RS", "DDP=10", "RS", "DDP=1", "RS", "SV=2"} + readBack,
     kSolutionDoneText, VAL_GREEN, "", "", "14.899000"},
    // A gap exactly at a threshold has reached it: stage 40 is entered at a
    // gap of 268 either way, and stage 20 goes on at a gap of 168.
    {"StageEnteredRaisingAtItsThreshold", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2, {"404", "672"}, "",
     solutionSetup + Commands{"DDP=40", "RS", "SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "14.899000"},
    {"StageEnteredLoweringAtItsThreshold", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2, {"940", "672"}, "",
     solutionSetup + Commands{"IDP=40", "RS", "SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "14.899000"},
    {"StageKeptWhileTheGapIsAtItsThreshold", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2, {"480", "504", "672"}, "",
     solutionSetup + Commands{"DDP=20", "RS", "DDP=20", "RS", "SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "14.899000"},
    // Crossing the target ends the stage before its limit test.
    {"StagesCrossingLeavesBeforeTheLimit", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2,
     {"250", "300", "330", "800", "700", "672"}, "",
     solutionSetup + Commands{"DDP=40", "RS", "DDP=20", "RS", "DDP=20", "RS", "IDP=10", "RS", "IDP=1", "RS", "SV=2"} + readBack,
     kSolutionDoneText, VAL_GREEN, "", "", "14.899000"},
    // IDP=40 leaves the DDP total at 0, not -40: the fourth DDP=20 hits the limit.
    {"StagesTotalsNeverFallBelowZero", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2,
     {"1000", "300", "310", "320", "330", "340"}, "",
     solutionSetup + Commands{"IDP=40", "RS"} + times(4, {"DDP=20", "RS"}),
     solutionWaiting, VAL_RED, limitTitle, kLimitText, "14.899000"},
    // Fine approach: a crossing keeps the nearer side.
    {"FineCrossingNearerSaves", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2, {"660", "668", "675"}, "",
     solutionSetup + Commands{"DDP=1", "RS", "DDP=1", "RS", "SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "14.899000"},
    {"FineCrossingFartherUndoes", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2, {"660", "669", "676"}, "",
     solutionSetup + Commands{"DDP=1", "RS", "DDP=1", "RS", "IDP=1", "SV=2"} + readBack,
     kSolutionDoneText, VAL_GREEN, "", "", "14.899000"},
    {"FineCrossingTieKeepsTheNewSide", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2, {"660", "668", "676"}, "",
     solutionSetup + Commands{"DDP=1", "RS", "DDP=1", "RS", "SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "14.899000"},
    {"FineSixStepsAtMostThenSaves", PANEL_SOLUTION_CAL, "14.9", 25, 700, 0, {}, "",
     solutionSetup + times(6, {"IDP=1", "RS"}) + Commands{"SV=2"} + readBack, kSolutionDoneText, VAL_GREEN, "", "", "14.899000"},

    // Device failures.
    {"SolutionGbNeverAnswered", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2, {}, "GB",
     times(5, {"GB"}), kCommFailureText, VAL_RED, "", "", "14.899000"},
    {"SolutionSaveNeverAcknowledged", PANEL_SOLUTION_CAL, "14.9", 25, 700, 2, {"672"}, "SV=",
     solutionSetup + times(5, {"SV=2"}), kCommFailureText, VAL_RED, "", "", "14.899000"},
};
// clang-format on

class CalibrationRunTest : public CalibrationTest, public ::testing::WithParamInterface<RunCase> {};

} // namespace

TEST_P(CalibrationRunTest, DeviceSeesTheCommandsAndTheOperatorTheOutcome) {
    const RunCase &c = GetParam();
    qmg2sim::DeviceConfig config;
    config.gb = c.gb;
    config.blankReading = c.reading;
    config.solutionReading = c.reading;
    config.countsPerStep = c.countsPerStep;
    ASSERT_NO_FATAL_FAILURE(connect(config));
    if (!c.rs.empty())
        device->scriptRS(c.rs);
    if (!c.silenced.empty())
        device->scriptReplies(c.silenced, {"", "", "", "", ""});
    const std::string storedBefore = storedSolutionCurrentText();
    if (c.button == PANEL_SOLUTION_CAL)
        typeSolutionCurrent(c.entry);

    press(c.button);

    EXPECT_EQ(sentSinceConnect(), c.sent);
    EXPECT_EQ(messages(), c.popupTitle.empty() ? Told(c.message) : AfterPopup(c.message, c.popupText));
    const bool blank = c.button == PANEL_BLANK_CAL;
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, blank ? PANEL_BLANK_CAL_LED : PANEL_SOLUTION_CAL_LED),
              c.colour);
    EXPECT_EQ(blank ? QMGen2_BlankCalLedColor : QMGen2_SolutionCalLedColor, c.colour);
    EXPECT_EQ(QMGen2_BlankCalLedBlinking, 0);
    EXPECT_EQ(QMGen2_SolutionCalLedBlinking, 0);
    // The other procedure's indicator is untouched.
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, blank ? PANEL_SOLUTION_CAL_LED : PANEL_BLANK_CAL_LED),
              VAL_WHITE);
    EXPECT_EQ(controlStates(), kCalibrationEnded);

    const auto &popups = mem::Popups();
    if (c.popupTitle.empty()) {
        EXPECT_TRUE(popups.empty());
    } else {
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].title, c.popupTitle);
        EXPECT_EQ(popups[0].message, Told(c.popupText));
    }
    EXPECT_EQ(storedSolutionCurrentText(), c.stored.value_or(storedBefore));
    if (c.colour == VAL_GREEN) {
        EXPECT_EQ(device->savedSV(), blank ? 1 : 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CalibrationRunTest, ::testing::ValuesIn(runCases),
                         [](const auto &param) { return std::string(param.param.name); });

// The last phase under its own name: from a reading at the centre it saves
// at once, with SV= carrying the number it was given, and reports on the
// solution indicator.
TEST_F(CalibrationTest, FineApproachAndSaveSavesWithTheNumberItIsGiven) {
    ASSERT_NO_FATAL_FAILURE(connect()); // the device reads 700, in 612..732
    ASSERT_TRUE(calibration::BeginCalibration(calibration::Procedure::Solution, solutionWaiting));
    calibration::SetAcceptanceBand(612, 732);

    EXPECT_EQ(FineApproachAndSave(QMGEN2_PROC_SOLUTION, 672, 732, 612, 0, 0), 1);

    EXPECT_EQ(sentSinceConnect(), Commands{"SV=2"} + readBack);
    EXPECT_EQ(messages(), kSolutionDoneText);
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_SOLUTION_CAL_LED), VAL_GREEN);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
    EXPECT_EQ(device->savedSV(), 2);
}
