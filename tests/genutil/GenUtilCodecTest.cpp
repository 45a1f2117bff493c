// Hex text, raw values, counting and the escape codec.
#include "genutil/GenUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kEscape = 0x1B;
// Marker put into output buffers beforehand; finding it intact just past a result shows that
// nothing was written there, not even a NUL.
constexpr char kUntouched = '#';

TEST(GenUtilHex, ByteTextIsLowNibbleDigitFirstWithoutNul) {
    struct Case {
        uint8_t value;
        uint16_t digits;
        const char *text;
    };
    const Case cases[] = {
        {0x1F, 0x3146, "F1"}, {0xA0, 0x4130, "0A"}, {0x00, 0x3030, "00"}, {0xFF, 0x4646, "FF"}};
    for (const auto &c : cases) {
        // The 16-bit form carries the first character in its low byte: 0x1F gives 0x3146, where
        // 0x46 is 'F' and 0x31 is '1', matching the text "F1".
        EXPECT_EQ(GEN_UTIL_BinToHexDec(c.value), c.digits);
        char out[3] = {kUntouched, kUntouched, kUntouched};
        EXPECT_EQ(GEN_UTIL_AddCharValToHexDecStr(out, c.value), out + 2);
        EXPECT_EQ(std::string(out, 2), c.text);
        EXPECT_EQ(out[2], kUntouched);
    }
}

TEST(GenUtilHex, ValueTextIsItsDigitsReversed) {
    char out[9] = {};
    EXPECT_EQ(GEN_UTIL_AddIntValToHexDecStr(out, 0x1234), out + 4);
    EXPECT_EQ(std::string(out, 4), "4321");
    // The reversal runs over the whole value, not byte by byte, so the digit of the top nibble, 1,
    // comes last. This call starts at out again and overwrites the four characters above.
    EXPECT_EQ(GEN_UTIL_AddLongValToHexDecStr(out, 0x12345ABC), out + 8);
    EXPECT_EQ(std::string(out, 8), "CBA54321");
}

TEST(GenUtilHex, RawValuesAreWrittenLeastSignificantFirst) {
    uint8_t out[6] = {};
    uint8_t *end = GEN_UTIL_AddIntValToBinStr(out, 0x1234);
    EXPECT_EQ(end, out + 2);
    EXPECT_EQ(GEN_UTIL_AddLongValToBinStr(end, 0x01020304), out + 6);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x34, 0x12, 0x04, 0x03, 0x02, 0x01}));
}

TEST(GenUtilHex, DigitValuesWithoutValidation) {
    // 'G' shows what unchecked input does: 0x47 - 0x57, the subtraction that turns 'a' into 10,
    // wraps to 0xF0 in eight bits. Callers must check characters first or expect values above 15.
    const std::pair<char, uint8_t> cases[] = {{'0', 0},  {'9', 9},  {'A', 10},  {'F', 15},
                                              {'a', 10}, {'f', 15}, {'G', 0xF0}};
    for (const auto &[character, value] : cases) {
        EXPECT_EQ(GEN_UTIL_HexDecToBin(static_cast<uint8_t>(character)), value) << character;
    }
}

// Writing puts the low nibble's digit first, while reading takes the first character as the high
// nibble. So 0x12 becomes "21", comes back as 0x21 and needs the swap to be 0x12 again. The
// lengths differ in unit: bytes for writing, characters for reading.
TEST(GenUtilHex, TextRoundTripNeedsTheNibbleSwap) {
    const uint8_t original[] = {0x12, 0xAB};
    char text[4] = {};
    EXPECT_EQ(GEN_UTIL_ConvertBinStrToHexDecStr(original, text, 2), text + 4);
    EXPECT_EQ(std::string(text, 4), "21BA");

    uint8_t back[2] = {};
    EXPECT_EQ(GEN_UTIL_ConvertHexDecStrToBinStr(text, back, 4), back + 2);
    EXPECT_EQ(Bytes(back, back + 2), (Bytes{0x21, 0xBA}));

    GEN_UTIL_SwapNibbleForBinStr(back, 2);
    EXPECT_EQ(Bytes(back, back + 2), (Bytes{0x12, 0xAB}));
}

TEST(GenUtilHex, ReadingIgnoresAFinalOddCharacterAndAcceptsLowerCase) {
    uint8_t out[2] = {0x55, 0x55};
    EXPECT_EQ(GEN_UTIL_ConvertHexDecStrToBinStr("abc", out, 3), out + 1);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0x55);
    EXPECT_EQ(GEN_UTIL_ConvertHexDecStrToBinStr("ab", out, 1), out);
}

TEST(GenUtilCount, CountsEachMatchingByteOnce) {
    const uint8_t data[] = {0x1B, 0x41, 0x02, 0x1B, 0x00};
    // With 0x1B listed twice, its two occurrences in the data still count once each: 2 + 1 for the
    // 00 gives 3, where counting per list entry would give 5.
    const uint8_t values[] = {0x1B, 0x00, 0x1B};
    EXPECT_EQ(GEN_UTIL_CountNumMatchValue(data, 5, values, 3), 3u);
    EXPECT_EQ(GEN_UTIL_CountNumMatchValue(data, 5, values, 1), 2u);
    EXPECT_EQ(GEN_UTIL_CountNumMatchValue(data, 5, values, 0), 0u);
    EXPECT_EQ(GEN_UTIL_CountNumMatchValue(data, 0, values, 3), 0u);
    EXPECT_EQ(GEN_UTIL_CountNumMatchValue(nullptr, 5, values, 3), 0u);
    EXPECT_EQ(GEN_UTIL_CountNumMatchValue(data, 5, nullptr, 3), 0u);
}

// The codec with the module tables, as both directions are called.
Bytes encode(const Bytes &plain, uint8_t tableLength = GEN_UTIL_ESC_TABLE_LENGTH) {
    // At worst every byte turns into a pair, hence twice the size; the extra byte keeps out[n]
    // inside the vector and holds the marker.
    Bytes out(2 * plain.size() + 1, kUntouched);
    const uint32_t n =
        GEN_UTIL_EncodeBufWithEscChar(plain.data(), static_cast<uint32_t>(plain.size()), out.data(),
                                      escapeCharCompare, escapeCharSubstitute, kEscape, tableLength);
    EXPECT_EQ(out[n], kUntouched) << "wrote past its result";
    out.resize(n);
    return out;
}

Bytes decode(const Bytes &coded, uint8_t tableLength = GEN_UTIL_ESC_TABLE_LENGTH) {
    // Decoding does not lengthen its input, since a known pair shrinks to one byte; the additional
    // byte is for the marker.
    Bytes out(coded.size() + 1, kUntouched);
    const uint32_t n =
        GEN_UTIL_DeCodeBufWithEscChar(coded.data(), static_cast<uint32_t>(coded.size()), out.data(),
                                      escapeCharCompare, escapeCharSubstitute, kEscape, tableLength);
    EXPECT_EQ(out[n], kUntouched) << "wrote past its result";
    out.resize(n);
    return out;
}

TEST(GenUtilEscape, ReservedBytesBecomeEscapePairsAndBack) {
    const Bytes plain = {0x41, 0x1B, 0x02, 0x42};
    // The escape byte is itself reserved, otherwise the decoder could not tell it from data: 1B
    // becomes 1B FD, and 02 becomes 1B FE.
    const Bytes coded = {0x41, 0x1B, 0xFD, 0x1B, 0xFE, 0x42};
    EXPECT_EQ(encode(plain), coded);
    EXPECT_EQ(decode(coded), plain);
}

TEST(GenUtilEscape, EveryByteValueSurvivesTheRoundTrip) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<uint8_t>(i);
    }
    const Bytes coded = encode(all);
    // Each reserved value occurs once among the 256 and adds one escape byte.
    EXPECT_EQ(coded.size(), all.size() + GEN_UTIL_ESC_TABLE_LENGTH);
    EXPECT_EQ(coded[0], kEscape);
    EXPECT_EQ(coded[1], 0xFC); // 0x00
    EXPECT_EQ(decode(coded), all);
}

TEST(GenUtilEscape, DecodingStrayEscapes) {
    // Decoding arbitrary input cannot be undone by encoding: 41 1B decodes to itself, yet encoding
    // that gives 41 1B FD.
    EXPECT_EQ(decode({0x41, kEscape}), (Bytes{0x41, kEscape}));    // last byte: kept
    EXPECT_EQ(decode({kEscape, 0x41, 0x42}), (Bytes{0x41, 0x42})); // unknown pair: escape dropped
}

TEST(GenUtilEscape, GuardsWriteNothing) {
    const Bytes plain = {0x1B, 0x41};
    // An empty table yields no output at all; it does not mean a plain copy, which would return
    // both bytes.
    EXPECT_TRUE(encode(plain, 0).empty());
    EXPECT_TRUE(decode(plain, 0).empty());
    EXPECT_TRUE(encode({}).empty());
    EXPECT_TRUE(decode({}).empty());

    uint8_t out[4] = {};
    using Codec = uint32_t (*)(const uint8_t *, uint32_t, uint8_t *, const uint8_t *, const uint8_t *,
                               uint8_t, uint8_t);
    for (Codec codec : {Codec{GEN_UTIL_EncodeBufWithEscChar}, Codec{GEN_UTIL_DeCodeBufWithEscChar}}) {
        // One pointer is null per call while the rest are usable, so a missing check cannot hide
        // behind another one.
        EXPECT_EQ(codec(nullptr, 2, out, escapeCharCompare, escapeCharSubstitute, kEscape, 4), 0u);
        EXPECT_EQ(codec(plain.data(), 2, nullptr, escapeCharCompare, escapeCharSubstitute, kEscape, 4), 0u);
        EXPECT_EQ(codec(plain.data(), 2, out, nullptr, escapeCharSubstitute, kEscape, 4), 0u);
        EXPECT_EQ(codec(plain.data(), 2, out, escapeCharCompare, nullptr, kEscape, 4), 0u);
    }
    EXPECT_EQ(Bytes(out, out + 4), Bytes(4, 0));
}

} // namespace
