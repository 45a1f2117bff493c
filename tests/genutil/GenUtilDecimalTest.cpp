// Decimal text of binary numbers and of ADC counts.
#include "genutil/GenUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

struct Bin2AsciiCase {
    std::vector<uint8_t> bytes;
    uint8_t count;
    const char *text;
};

TEST(GenUtilDecimal, BinaryNumbersAsText) {
    // Bytes are read most significant first: 27 10 is 39 * 256 + 16 = 10000. Only the four-byte
    // form is signed, so FF FF is 65535 but FF FF FF FF is -1. 80 00 00 00 has no positive
    // counterpart in 32 bits, so a conversion that merely negates an int32_t would overflow on it.
    // The unsupported counts 0 and 3 give an empty string.
    const Bin2AsciiCase cases[] = {
        {{0x00}, 1, "0"},
        {{0xFF}, 1, "255"},
        {{0x01, 0x00}, 2, "256"},
        {{0xFF, 0xFF}, 2, "65535"},
        {{0x00, 0x00, 0x27, 0x10}, 4, "10000"},
        {{0x7F, 0xFF, 0xFF, 0xFF}, 4, "2147483647"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 4, "-1"},
        {{0x80, 0x00, 0x00, 0x00}, 4, "-2147483648"},
        {{0x00, 0x00, 0x00, 0x00}, 4, "0"},
        {{0x01, 0x02, 0x03}, 3, ""},
        {{0x01}, 0, ""},
    };
    for (const auto &c : cases) {
        char out[16];
        // The fill leaves no NUL in the buffer, so the comparison depends on the one the function
        // writes.
        std::fill(std::begin(out), std::end(out), '#');
        GEN_UTIL_Bin2Ascii(c.bytes.data(), out, c.count);
        EXPECT_STREQ(out, c.text) << "count " << +c.count;
    }
}

struct AdcCase {
    uint32_t count;
    const char *milliVolt;
    const char *microVolt;
};

TEST(GenUtilDecimal, AdcCountsTruncateToMilliAndMicroVolts) {
    // The results follow count * 5000 / 16777215, cut off, with 5000000 for microvolts: 3355 gives
    // 999.87 and so 999. Dividing by 16777216 would turn full scale into 4999. 858993460 is the
    // first count whose product with 5 passes 32 bits, at 4294967300.
    const AdcCase cases[] = {
        {0, "0", "0"},
        {3355, "0", "999"},
        {3356, "1", "1000"},
        {8388608, "2500", "2500000"},
        {16777215, "5000", "5000000"},
        // Beyond full scale the value stays exact instead of wrapping in 32 bits.
        {858993460, "256000", "256000015"},
        {0xFFFFFFFF, "1280000", "1280000075"},
    };
    for (const auto &c : cases) {
        char out[16];
        GEN_UTIL_24bitADCToMilliVoltAscii(c.count, out);
        EXPECT_STREQ(out, c.milliVolt) << c.count;
        GEN_UTIL_24bitADCToMicroVoltAscii(c.count, out);
        EXPECT_STREQ(out, c.microVolt) << c.count;
    }
}

TEST(GenUtilDecimal, MilliVoltDisplayDropsTheMicroVoltUnits) {
    // Single microvolts are cut, not rounded: 999 shows 0.99, and 50509 keeps its zero as 50.50.
    const std::pair<uint32_t, const char *> cases[] = {{1234567, "1234.56"}, {5, "0.00"},
                                                       {999, "0.99"},        {1000, "1.00"},
                                                       {50509, "50.50"},     {0xFFFFFFFF, "4294967.29"}};
    for (const auto &[microVolt, text] : cases) {
        char out[16];
        GEN_UTIL_MicroVoltToMilliVoltDisplay(microVolt, out);
        EXPECT_STREQ(out, text) << microVolt;
    }
}

// Numbers as a record and a certificate write them: a decimal point in
// every locale, the shortest fixed form that reads back as the same value,
// and nothing when the room is too small.
TEST(GenUtilDecimal, FormatNumberIsShortestFixedInTheCNotation) {
    char out[32];
    EXPECT_EQ(GEN_UTIL_FormatNumber(out, sizeof out, -12), 3);
    EXPECT_STREQ(out, "-12");
    // The value must be formatted as a float; widened to double first, its shortest text would be
    // 14.899999618530273.
    EXPECT_EQ(GEN_UTIL_FormatNumber(out, sizeof out, 14.9f), 4);
    EXPECT_STREQ(out, "14.9");
    EXPECT_EQ(GEN_UTIL_FormatNumber(out, sizeof out, -0.046875), 9);
    EXPECT_STREQ(out, "-0.046875");
    EXPECT_EQ(GEN_UTIL_FormatNumber(out, sizeof out, 1e20), 21);
    EXPECT_STREQ(out, "100000000000000000000");
    char three[3] = "##";
    // Three digits and the NUL need four bytes, so a room of three is refused; two digits fit
    // exactly.
    EXPECT_EQ(GEN_UTIL_FormatNumber(three, sizeof three, 123), -1);
    EXPECT_EQ(GEN_UTIL_FormatNumber(three, sizeof three, 12), 2);
    EXPECT_STREQ(three, "12");
    EXPECT_EQ(GEN_UTIL_FormatNumber(three, 0, 1), -1);
}

} // namespace
