// The quick approach of the solution calibration, chosen in the settings
// file: device responses through it (outcome, adjustments, band, limit),
// the hand-over to the stages, Stop, and the stages unchanged otherwise.
#include "CalibrationFixture.h"

#include "MemPlatform.h"
#include "calibration/QuickApproach.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"
#include "testinfo/QMGen2TestInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

const char solutionStoppedText[] = "Solution Calibration was stopped by the user.";
const std::string limitPopup = "Calibration Error Message|" + Told(kLimitText);

// Entry 14.9 with GB 25: target 672, band 612..732, centre 672.
constexpr int bandLower = 612, bandUpper = 732;

class QuickApproachTest : public CalibrationTest {
  protected:
    // Connects `config`, chooses the quick approach and runs the solution
    // calibration with `entry`.
    void runQuick(const qmg2sim::DeviceConfig &config, const std::string &entry = "14.9") {
        ASSERT_NO_FATAL_FAILURE(connect(config));
        ASSERT_EQ(QMGEN2_Test_Info_SaveApproachQuick(1), 1);
        typeSolutionCurrent(entry);
        press(PANEL_SOLUTION_CAL);
    }

    int adjustments() const {
        const Commands sent = sentSinceConnect();
        return static_cast<int>(std::count_if(sent.begin(), sent.end(), [](const std::string &c) {
            return c.rfind("IDP=", 0) == 0 || c.rfind("DDP=", 0) == 0;
        }));
    }

    // The highest IDP and DDP totals the run reached, counted as the steps count them.
    int highestTotal() const {
        calibration::AdjustTotals totals;
        int highest = 0;
        for (const std::string &c : sentSinceConnect()) {
            const int k = std::atoi(c.c_str() + 4);
            if (c.rfind("IDP=", 0) == 0)
                CountStep(&totals, calibration::Direction::Lower, k);
            else if (c.rfind("DDP=", 0) == 0)
                CountStep(&totals, calibration::Direction::Raise, k);
            highest = std::max({highest, totals.idp, totals.ddp});
        }
        return highest;
    }
};

struct ResponseCase {
    const char *name;
    std::function<void(qmg2sim::DeviceConfig &)> set;
    int start;          // the device's reading when the run begins
    int maxAdjustments; // the quick approach takes no more
    const char *approach;
};

const ResponseCase responseCases[] = {
    {"TwoCountsInsideTheBand", [](auto &) {}, 700, 2, "quick"},
    {"OneCountAboveTheBand", [](auto &c) { c.countsPerStep = 1; }, 790, 3, "quick"},
    {"FourCountsBelowTheBand", [](auto &c) { c.countsPerStep = 4; }, 560, 4, "quick"},
    {"FractionalBelowTheBand", [](auto &c) { c.countsPerStep = 2.5; }, 560, 4, "quick"},
    {"NoisyAboveTheBand", [](auto &c) { c.noise = 1; }, 790, 3, "quick"},
    {"DriftingWhileStepped", [](auto &c) { c.driftPerStep = 1; }, 790, 3, "quick"},
    {"DriftingWithTime", [](auto &c) { c.driftPerReading = -0.5; }, 650, 3, "quick"},
    // Readings that outrun the estimate: the stages finish from where it is.
    {"LaggingHandsOverToTheStages",
     [](auto &c) {
         c.countsPerStep = 3;
         c.lagPercent = 60;
     },
     700, 8, "quick, then as specified"},
    // A gain that grows 1.5x a step hands over at its second surprise; a dead
    // band of 5 counts at every change of direction costs one new estimate.
    // Neither takes more adjustments than the stages would (7 and 6) and one.
    {"GainGrowing", [](auto &c) { c.gainGrowth = 1.5; }, 790, 8, "quick, then as specified"},
    {"DeadBand", [](auto &c) { c.deadBandCounts = 5; }, 700, 7, "quick"},
};

class QuickResponseTest : public QuickApproachTest, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(QuickResponseTest, EndsDoneInTheBandWithinItsAdjustments) {
    const ResponseCase &c = GetParam();
    qmg2sim::DeviceConfig config;
    config.solutionReading = c.start;
    c.set(config);
    ASSERT_NO_FATAL_FAILURE(runQuick(config));
    EXPECT_EQ(messages(), kSolutionDoneText);
    EXPECT_EQ(solutionLed(), VAL_GREEN);
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(device->saveCount(), 1);
    EXPECT_EQ(device->savedSV(), 2);
    EXPECT_GE(device->reading(), bandLower);
    EXPECT_LE(device->reading(), bandUpper);
    EXPECT_LE(adjustments(), c.maxAdjustments);
    EXPECT_LE(highestTotal(), QMGEN2_ADJUST_LIMIT);
    EXPECT_STREQ(calibration::ApproachUsedText(calibration::Procedure::Solution), c.approach);
    EXPECT_EQ(controlStates(), "on dim 1 on on dim on");
}

INSTANTIATE_TEST_SUITE_P(Responses, QuickResponseTest, ::testing::ValuesIn(responseCases), ParamName);

TEST_F(QuickApproachTest, ADeviceStillMovingAfterTheFirstStepGoesToTheStagesFromItsReading) {
    qmg2sim::DeviceConfig config;
    config.countsPerStep = 3;
    config.lagPercent = 60;
    ASSERT_NO_FATAL_FAILURE(runQuick(config));
    // IDP=5 shows 694, a pause later 690 with no step between: lagging. The
    // stages take 690 as it is: in the band, so single steps to the centre.
    const Commands sent = sentSinceConnect();
    ASSERT_GE(sent.size(), 8u);
    EXPECT_EQ(Commands(sent.begin(), sent.begin() + 8),
              (Commands{"GB", "SDP=2", "RS", "IDP=5", "RS", "RS", "IDP=1", "RS"}));
    EXPECT_EQ(Commands(sent.end() - 4, sent.end()), (Commands{"SV=2", "RS", "RS", "RS"}));
    EXPECT_STREQ(calibration::ApproachUsedText(calibration::Procedure::Solution), "quick, then as specified");
}

TEST_F(QuickApproachTest, ASlowDeviceFarFromTheTargetMeetsTheLimitNeverPassingIt) {
    qmg2sim::DeviceConfig config;
    config.countsPerStep = 1;
    config.solutionReading = 450;
    ASSERT_NO_FATAL_FAILURE(runQuick(config));
    EXPECT_EQ(popups(), (std::vector<std::string>{limitPopup}));
    EXPECT_EQ(solutionLed(), VAL_RED);
    EXPECT_EQ(device->saveCount(), 0);
    EXPECT_EQ(highestTotal(), QMGEN2_ADJUST_LIMIT);
}

TEST_F(QuickApproachTest, StopDuringAStepEndsStoppedWithoutSaving) {
    pressStopAfter("IDP=5", 1000);
    ASSERT_NO_FATAL_FAILURE(runQuick({}));
    EXPECT_EQ(sentSinceConnect(), (Commands{"GB", "SDP=2", "RS", "IDP=5", "RS", "RS", "RS", "RS", "RS"}));
    EXPECT_EQ(messages(), solutionStoppedText);
    EXPECT_EQ(solutionLed(), VAL_WHITE);
    EXPECT_EQ(controlStates(), "on dim 1 on on dim on");
}

// A device that moves less than predicted near the end of its range (19.5
// mA with GB 5: target 987, band 927..1023) is handed to the stages, and the
// run's record and certificate say so.
TEST_F(QuickApproachTest, ASaturatingDeviceIsHandedToTheStages) {
    qmg2sim::DeviceConfig config;
    config.saturationCounts = 150;
    config.solutionReading = 850;
    config.gb = 5;
    ASSERT_NO_FATAL_FAILURE(runQuick(config, "19.5"));
    EXPECT_EQ(messages(), kSolutionDoneText);
    EXPECT_STREQ(calibration::ApproachUsedText(calibration::Procedure::Solution), "quick, then as specified");
    EXPECT_LE(highestTotal(), QMGEN2_ADJUST_LIMIT);
}

// Where the quick approach ends out of the band (no step helps, or its
// steps are used up) it hands over: SV= never goes out for a reading
// outside the band, and such a run is never done.
TEST_F(QuickApproachTest, AnEndOutsideTheBandNeverSaves) {
    for (double countsPerStep : {0.0, 0.05, 0.15}) {
        SCOPED_TRACE(countsPerStep);
        TearDown();
        SetUp();
        qmg2sim::DeviceConfig config;
        config.countsPerStep = countsPerStep;
        config.solutionReading = 790;
        ASSERT_NO_FATAL_FAILURE(runQuick(config));
        EXPECT_EQ(device->saveCount(), 0);
        EXPECT_EQ(solutionLed(), VAL_RED);
        EXPECT_EQ(popups(), (std::vector<std::string>{limitPopup}));
        EXPECT_LE(highestTotal(), QMGEN2_ADJUST_LIMIT);
    }
}

TEST_F(QuickApproachTest, AFirstReadingAtTheCentreIsSavedAtOnce) {
    qmg2sim::DeviceConfig config;
    config.solutionReading = 672;
    ASSERT_NO_FATAL_FAILURE(runQuick(config));
    EXPECT_EQ(sentSinceConnect(), (Commands{"GB", "SDP=2", "RS", "SV=2", "RS", "RS", "RS"}));
    EXPECT_EQ(messages(), kSolutionDoneText);
}

// Any value but quick, or no line at all, is the approach as specified.
TEST_F(QuickApproachTest, WithoutTheQuickLineTheStagesRunAsBefore) {
    for (const char *line : {"", "Approach: as specified\r\n", "Approach: quickly\r\n"}) {
        SCOPED_TRACE(line);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(connect({}));
        writeSettings(settings() + line);
        typeSolutionCurrent("14.9");
        press(PANEL_SOLUTION_CAL);
        // 700 is in the band: six single steps towards 672, then SV=2 and its read-back.
        Commands expected{"GB", "SDP=2", "RS"};
        for (int i = 0; i < 6; ++i)
            expected.insert(expected.end(), {"IDP=1", "RS"});
        expected.insert(expected.end(), {"SV=2", "RS", "RS", "RS"});
        EXPECT_EQ(sentSinceConnect(), expected);
        EXPECT_STREQ(calibration::ApproachUsedText(calibration::Procedure::Solution), "as specified");
    }
}

} // namespace

// The line beside Stop Calibration: before a run the approach the next one
// takes; while it runs the approach, the seconds since it began (the timer's
// ticks) and the chart's last step, second by second; after it the same as
// it ended.
TEST_F(QuickApproachTest, TheProgressLineShowsTheApproachTheTimeAndTheSteps) {
    qmg2sim::DeviceConfig config;
    config.solutionReading = 560;
    ASSERT_NO_FATAL_FAILURE(connect(config));
    const auto line = [] { return mem::TextOf(QMGen2_PanelHandle, PANEL_RUN_PROGRESS); };
    EXPECT_EQ(line(), "Solution approach: as specified");

    const uint32_t begun = systemSecondCount; // the run begins within the press, before any tick
    const auto lastChartStep = [] {
        int points = 0;
        for (const mem::ChartCall &call : mem::ChartCalls(QMGen2_PanelHandle, PANEL_READING_CHART))
            points = call.kind == CHART_CLEAR ? 0 : points + (call.kind == CHART_POINT ? 1 : 0);
        return points > 0 ? points - 1 : 0;
    };
    const auto expected = [&](int steps) {
        const uint32_t seconds = systemSecondCount - begun;
        char text[96];
        std::snprintf(text, sizeof text, "Solution Calibration, as specified: %u:%02u, step %d", seconds / 60,
                      seconds % 60, steps);
        return std::string(text);
    };
    std::vector<std::pair<std::string, std::string>> seen; // shown, expected
    for (int s = 1; s <= 9; s += 4)
        mem::At(mem::NowMs() + s * 1000 + 500,
                [&, this] { seen.emplace_back(line(), expected(lastChartStep())); });
    typeSolutionCurrent("14.9");
    press(PANEL_SOLUTION_CAL);

    ASSERT_EQ(seen.size(), 3u);
    for (const auto &[shown, wanted] : seen)
        EXPECT_EQ(shown, wanted);
    EXPECT_NE(seen[0].first, seen[2].first); // it moved on
    EXPECT_EQ(line(), expected(lastChartStep()));

    // The quick approach, named as the run takes it.
    ASSERT_EQ(QMGEN2_Test_Info_SaveApproachQuick(1), 1);
    press(PANEL_SOLUTION_CAL);
    EXPECT_EQ(line().rfind("Solution Calibration, quick: ", 0), 0u) << line();
}
