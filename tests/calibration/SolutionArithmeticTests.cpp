// The solution calibration's arithmetic: reading the entry, the stored
// thousandths, counts, target, band and stage thresholds.
#include "calibration/SolutionCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

struct EntryCase {
    std::string text;
    bool valid;
    float current;
};

TEST(SolutionEntry, ReadsDigitsAndPointsFromTheStartAndRejectsTheRest) {
    const EntryCase cases[] = {
        {"", false, 0},           {"   ", false, 0},       {".", false, 0},       {"..", false, 0},
        {"abc", false, 0},        {"-1", false, 0},        {"1e3", false, 0},     {"14,9", false, 0},
        {"14.9\t", false, 0},     {".x5", false, 0},       {"14.9", true, 14.9f}, {" 1 4 . 9 ", true, 14.9f},
        {"1 2 . 5", true, 12.5f}, {"12.5.3", true, 12.5f}, {".5", true, 0.5f},    {"5.", true, 5.0f},
        {"007", true, 7.0f},
    };
    for (const EntryCase &c : cases) {
        SCOPED_TRACE("entry \"" + c.text + "\"");
        char buffer[SOLUTION_ENTRY_SIZE];
        snprintf(buffer, sizeof buffer, "%s", c.text.c_str());
        float current = -7.0f;
        EXPECT_EQ(ReadSolutionCurrentEntry(buffer, &current), c.valid ? 1 : -1);
        EXPECT_EQ(current, c.valid ? c.current : -7.0f);
    }
}

TEST(SolutionEntry, NumbersBeyondFloatGiveInfinityOrZero) {
    char buffer[SOLUTION_ENTRY_SIZE];
    float current = 0;
    snprintf(buffer, sizeof buffer, "%s", std::string(60, '9').c_str());
    ASSERT_EQ(ReadSolutionCurrentEntry(buffer, &current), 1);
    EXPECT_TRUE(std::isinf(current));
    snprintf(buffer, sizeof buffer, "0.%s1", std::string(60, '0').c_str());
    ASSERT_EQ(ReadSolutionCurrentEntry(buffer, &current), 1);
    EXPECT_EQ(current, 0.0f);
}

TEST(SolutionStoredCurrent, TruncatedThousandthsOnlyWhenTheyFitAnInt) {
    const struct {
        float current;
        int result;
        int stored;
    } cases[] = {
        {14.9f, 1, 14899}, // 14.8999996... in single precision
        {6.0f, 1, 6000},     {19.51f, 1, 19510},  {0.0009f, 1, 0},   {2147483.5f, 1, 2147483500},
        {2147484.0f, -1, 0}, {3000000.0f, -1, 0}, {INFINITY, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.current);
        int stored = 0;
        EXPECT_EQ(StoredSolutionCurrent(c.current, &stored), c.result);
        EXPECT_EQ(stored, c.stored);
    }
}

TEST(SolutionBand, TargetBandAndCentreFromCurrentAndBlankValue) {
    const struct {
        float current;
        uint32_t gb;
        SolutionBand band; // counts, target, upper, lower, centre
    } cases[] = {
        {14.9f, 25, {697, 672, 732, 612, 672}}, {19.5f, 0, {992, 992, 1023, 932, 977}},
        {6.0f, 200, {128, 0, 60, 0, 30}}, // blank value above the counts
        {6.0f, 128, {128, 0, 60, 0, 30}}, // equal to them
        {6.0f, 127, {128, 1, 61, 0, 30}},       {6.0f, 68, {128, 60, 120, 0, 60}}, // lower reaches 0 exactly
        {3.0f, 0, {0, 0, 60, 0, 30}}, // below 4 mA: no negative counts
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " mA, GB " + std::to_string(c.gb));
        const SolutionBand band = SolutionBandFor(c.current, c.gb);
        EXPECT_EQ(band.counts, c.band.counts);
        EXPECT_EQ(band.target, c.band.target);
        EXPECT_EQ(band.upper, c.band.upper);
        EXPECT_EQ(band.lower, c.band.lower);
        EXPECT_EQ(band.centre, c.band.centre);
    }
}

TEST(SolutionBand, StageThresholdsRoundDown) {
    EXPECT_EQ(StageThreshold(672, 40), 268u);
    EXPECT_EQ(StageThreshold(672, 25), 168u);
    EXPECT_EQ(StageThreshold(672, 10), 67u);
    EXPECT_EQ(StageThreshold(672, 5), 33u);
    EXPECT_EQ(StageThreshold(0, 40), 0u);
    EXPECT_EQ(StageThreshold(19, 5), 0u);
}
