// The solution calibration's arithmetic: reading the entry, the current's
// forms (stored thousandths, counts, the entry's text), the band and the
// stage thresholds.
#include "calibration/SolutionCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using calibration::SolutionBand;
using calibration::SolutionBandFor;
using calibration::SolutionCurrent;
using calibration::StageThreshold;

struct EntryCase {
    std::string text;
    bool valid;
    // Compared only when valid is true; the 0 in the rejected cases is a filler.
    float current;
};

// Spaces are skipped wherever they stand, so " 1 4 . 9 " reads as 14.9, and a second point ends
// the number, so "12.5.3" gives 12.5. At least one digit is needed. A comma, sign, letter or tab
// rejects the entry as a whole, even after a good number as in "14.9\t".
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
        char buffer[calibration::SOLUTION_ENTRY_SIZE];
        snprintf(buffer, sizeof buffer, "%s", c.text.c_str());
        const std::optional<SolutionCurrent> current = SolutionCurrent::FromEntry(buffer);
        ASSERT_EQ(current.has_value(), c.valid);
        if (current) {
            // Exact equality: the parsed text must round to the same float as the literal.
            EXPECT_EQ(current->MilliAmps(), c.current);
        }
    }
}

TEST(SolutionEntry, NumbersBeyondFloatGiveInfinityOrZero) {
    char buffer[calibration::SOLUTION_ENTRY_SIZE];
    // Sixty nines are about 1e60, far above the largest float (about 3.4e38). The entry still
    // counts as read, so a caller gets infinity and not an empty result. At least 39 of the digits
    // must fit the buffer for this to overflow.
    snprintf(buffer, sizeof buffer, "%s", std::string(60, '9').c_str());
    std::optional<SolutionCurrent> current = SolutionCurrent::FromEntry(buffer);
    ASSERT_TRUE(current);
    EXPECT_TRUE(std::isinf(current->MilliAmps()));
    // 1e-61 lies below the smallest subnormal float, so it becomes zero and is still a valid
    // entry.
    snprintf(buffer, sizeof buffer, "0.%s1", std::string(60, '0').c_str());
    current = SolutionCurrent::FromEntry(buffer);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->MilliAmps(), 0.0f);
}

// Every form that is an integer follows one rule: truncated towards zero,
// and none when the integer cannot hold it (not a number, infinity, or
// beyond the type at either end).
TEST(SolutionCurrentForms, ThousandthsAndCountsAreNoneWhereTheirIntegerEnds) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The counts follow (mA - 4) * 64, truncated: 14.9 gives 10.9 * 64 = 697.6, so 697. Acceptance
    // runs from 6.0 to 19.5 with both ends included and looks at the current, not the counts:
    // 19.51 also gives 992 counts, yet is refused. Truncation comes before the range check, which
    // is why -0.64 counts is 0 while -1 is none.
    const struct {
        float mA;
        std::optional<int> thousandths;
        std::optional<uint32_t> counts;
        bool accepted;
    } cases[] = {
        {14.9f, 14899, 697, true}, // 14.8999996... in single precision
        {6.0f, 6000, 128, true},
        {19.5f, 19500, 992, true},
        {5.99f, 5989, 127, false},
        {19.51f, 19510, 992, false},
        {0.0009f, 0, std::nullopt, false},
        {4.0f, 4000, 0, false},
        {3.99f, 3990, 0, false},                // -0.64 counts truncate to 0
        {3.984375f, 3984, std::nullopt, false}, // exactly -1 count
        {-0.0009f, 0, std::nullopt, false},
        {-2147483.5f, -2147483500, std::nullopt, false},
        {-2147484.0f, std::nullopt, std::nullopt, false}, // -2147484000 is below INT_MIN
        {2147483.5f, 2147483500, 137438688, false},
        {2147484.0f, std::nullopt, 137438720, false},     // 2147484000 is above INT_MAX
        {67108864.0f, std::nullopt, 4294967040u, false},  // the last float whose counts fit
        {67108872.0f, std::nullopt, std::nullopt, false}, // 2^32 counts: one past UINT32_MAX
        {inf, std::nullopt, std::nullopt, false},
        {-inf, std::nullopt, std::nullopt, false},
        {nan, std::nullopt, std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mA);
        const SolutionCurrent current(c.mA);
        EXPECT_EQ(current.Thousandths(), c.thousandths);
        // An empty optional differs from one holding 0, so this tells a current of zero counts
        // from one that has no counts.
        EXPECT_EQ(current.Counts(), c.counts);
        EXPECT_EQ(current.Accepted(), c.accepted);
    }
}

// The value passes through single precision before it is printed. 1005 becomes slightly less than
// 1.005 and shows "1.00"; 2147483.647 falls between floats 0.25 apart and lands on 2147483.75. A
// small negative value keeps its sign as "-0.00".
TEST(SolutionCurrentForms, StoredThousandthsShowWithTwoDecimals) {
    const struct {
        int thousandths;
        const char *shown;
    } cases[] = {
        {14899, "14.90"}, {1005, "1.00"}, {-1, "-0.00"}, {0, "0.00"}, {2147483647, "2147483.75"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.thousandths);
        char shown[calibration::SOLUTION_CURRENT_TEXT_SIZE];
        SolutionCurrent::FromThousandths(c.thousandths).Text(shown);
        EXPECT_STREQ(shown, c.shown);
    }
}

// The target is counts less GB, held at 0 when GB is the larger, where a plain unsigned
// subtraction would wrap. The band reaches 60 to each side, cut to 0..1023, and the centre is the
// middle of the cut band, rounded down. So 992 with GB 0 gives 932..1023 and centre (932 + 1023) /
// 2 = 977, which is no longer the target.
TEST(SolutionBand, TargetBandAndCentreFromCountsAndBlankValue) {
    const struct {
        uint32_t counts;
        uint32_t gb;
        SolutionBand band; // counts, target, upper, lower, centre
    } cases[] = {
        {697, 25, {697, 672, 732, 612, 672}},
        {992, 0, {992, 992, 1023, 932, 977}},
        {128, 200, {128, 0, 60, 0, 30}}, // blank value above the counts
        {128, 128, {128, 0, 60, 0, 30}}, // equal to them
        {128, 127, {128, 1, 61, 0, 30}},
        {128, 68, {128, 60, 120, 0, 60}}, // lower reaches 0 exactly
        {0, 0, {0, 0, 60, 0, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.counts) + " counts, GB " + std::to_string(c.gb));
        const SolutionBand band = SolutionBandFor(c.counts, c.gb);
        EXPECT_EQ(band.counts, c.band.counts);
        EXPECT_EQ(band.target, c.band.target);
        EXPECT_EQ(band.upper, c.band.upper);
        EXPECT_EQ(band.lower, c.band.lower);
        EXPECT_EQ(band.centre, c.band.centre);
    }
}

// The margin narrows the band at both ends: 1.5 leaves 613.5..730.5, so 614 is inside while 612
// and 731 are not.
TEST(SolutionBand, InBandIncludesBothEdgesLessTheMargin) {
    const SolutionBand band = SolutionBandFor(697, 25); // 612..732
    EXPECT_FALSE(InBand(band, 611));
    EXPECT_TRUE(InBand(band, 612));
    EXPECT_TRUE(InBand(band, 732));
    EXPECT_FALSE(InBand(band, 733));
    EXPECT_FALSE(InBand(band, 612, 1.5));
    EXPECT_TRUE(InBand(band, 614, 1.5));
    EXPECT_FALSE(InBand(band, 731, 1.5));
}

// The second argument is a percentage of the first: 40% of 672 is 268.8, giving 268. A small
// target can bring the threshold down to 0, as 5% of 19 is 0.95.
TEST(SolutionBand, StageThresholdsRoundDown) {
    EXPECT_EQ(StageThreshold(672, 40), 268u);
    EXPECT_EQ(StageThreshold(672, 25), 168u);
    EXPECT_EQ(StageThreshold(672, 10), 67u);
    EXPECT_EQ(StageThreshold(672, 5), 33u);
    EXPECT_EQ(StageThreshold(0, 40), 0u);
    EXPECT_EQ(StageThreshold(19, 5), 0u);
}
