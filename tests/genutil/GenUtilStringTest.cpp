// String routines and the operator-entry checks.
#include "genutil/GenUtil.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>

namespace {

TEST(GenUtilString, CompareCoversExactlyCountBytesPastNul) {
    const char a[] = {'a', 'b', '\0', 'x'};
    const char b[] = {'a', 'b', '\0', 'y'};
    // 1 means equal and -1 different, unlike strncmp, where 0 means equal. The arrays differ only
    // behind the NUL, at index 3, so four bytes differ and three agree.
    EXPECT_EQ(GEN_UTIL_StrnCmp(a, b, 4), -1);
    EXPECT_EQ(GEN_UTIL_StrnCmp(a, b, 3), 1);
    EXPECT_EQ(GEN_UTIL_StrnCmp("abc", "abd", 3), -1);
    EXPECT_EQ(GEN_UTIL_StrnCmp("abd", "abc", 3), -1); // no order, only equal or not
    EXPECT_EQ(GEN_UTIL_StrnCmp("x", "y", 0), 1);
}

// The copy takes count bytes and adds a NUL, so the target needs count + 1 bytes: five are written
// here and out[5] stays '#'. The standard strncpy differs on both points: it stops reading at a
// NUL and adds none once count is used up.
TEST(GenUtilString, CountedCopyTakesNulsAlongAndReturnsItsEnd) {
    const char source[] = {'a', 'b', '\0', 'x'};
    char out[6] = {'#', '#', '#', '#', '#', '#'};
    char *end = GEN_UTIL_StrnCpy(out, source, 4);
    EXPECT_EQ(end, out + 4);
    EXPECT_EQ(std::string(out, 5), std::string("ab\0x\0", 5));
    EXPECT_EQ(out[5], '#');

    // The framing goes on at the returned end.
    char frame[16] = "SDP=";
    // The returned end is the NUL just written at index 5; the next copy overwrites it with the
    // carriage return and closes the string anew.
    end = GEN_UTIL_StrnCpy(frame + 4, "2", 1);
    GEN_UTIL_StrnCpy(end, "\r", 1);
    EXPECT_STREQ(frame, "SDP=2\r");
    // A count of 0 still writes the NUL, which empties frame.
    EXPECT_EQ(GEN_UTIL_StrnCpy(frame, "zz", 0), frame);
    EXPECT_EQ(frame[0], '\0');
}

TEST(GenUtilString, CopyAndAppendReturnTheirNul) {
    char out[16] = "#####";
    char *end = GEN_UTIL_StrCpy(out, "abc");
    EXPECT_EQ(end, out + 3);
    EXPECT_STREQ(out, "abc");
    end = GEN_UTIL_StrCat(out, "de");
    EXPECT_EQ(end, out + 5);
    EXPECT_STREQ(out, "abcde");
    EXPECT_EQ(GEN_UTIL_StrCat(out, ""), out + 5);
    EXPECT_EQ(GEN_UTIL_StrLen(out), 5u);
    EXPECT_EQ(GEN_UTIL_StrLen(""), 0u);
}

TEST(GenUtilInput, DigitsOnly) {
    // An empty entry passes, so a caller that needs a number has to test for that separately.
    const std::pair<const char *, int> cases[] = {{"0123456789", 1}, {"", 1},       {"12a", -1},  {" 1", -1},
                                                  {"1.5", -1},       {"1\x80", -1}, {nullptr, -1}};
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(GEN_UTIL_IsStrNumericalOnly(text), expected) << (text ? text : "(null)");
    }
}

TEST(GenUtilInput, StripRemovesSpacesOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {" 1 4.9 ", "14.9"}, {"1\t2", "1\t2"}, {"   ", ""}, {"", ""}, {"14.9", "14.9"}};
    for (const auto &[before, after] : cases) {
        char text[16];
        GEN_UTIL_StrCpy(text, before.c_str());
        EXPECT_EQ(GEN_UTIL_StripOutSpaceCharacter(text), 1);
        EXPECT_EQ(std::string(text), after) << '"' << before << '"';
    }
    EXPECT_EQ(GEN_UTIL_StripOutSpaceCharacter(nullptr), -1);
}

struct AllowedCase {
    const char *text;
    // Slots without an initialiser are zero; number, not a NUL, says how many are in use.
    char allowed[5];
    int number;
    int expected;
};

TEST(GenUtilInput, DigitsAndTheAllowedCharactersInUse) {
    // Characters are checked, not the form of a number, so "1.2.3" and "." pass and a later
    // conversion has to cope with them. With number 2 the 'e' in the third slot is not looked at,
    // so "1e3" fails until number is 3.
    const AllowedCase cases[] = {
        // The current entry's check: "." only.
        {"14.9", {'.'}, 1, 1},
        {"1.2.3", {'.'}, 1, 1},
        {".", {'.'}, 1, 1},
        {"", {'.'}, 1, 1},
        {"-1", {'.'}, 1, -1},
        {"1e3", {'.'}, 1, -1},
        {"14,9", {'.'}, 1, -1},
        // Only the first `number` characters count.
        {"14,9", {'.', ','}, 2, 1},
        {"1e3", {'.', ',', 'e'}, 2, -1},
        {"1e3", {'.', ',', 'e'}, 3, 1},
        {"9%", {'a', 'b', 'c', 'd', '%'}, 5, 1},
        {"1.2", {'.'}, 0, -1},
        {"12", {'.'}, 0, 1},
        {"1.2", {'.'}, -1, -1},
        // More than five is refused whatever the text.
        {"12", {'.'}, 6, -1},
        {"", {'.'}, 6, -1},
        {nullptr, {'.'}, 1, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GEN_UTIL_IsStrNumericalAndTheseChars(c.text, c.allowed[0], c.allowed[1], c.allowed[2],
                                                       c.allowed[3], c.allowed[4], c.number),
                  c.expected)
            << (c.text ? c.text : "(null)") << " with number " << c.number;
    }
}

} // namespace

TEST(GenUtilString, Utf8CharLengthOfWellFormedCharactersOnly) {
    // 0 stands both for the end of the text and for malformed bytes, so a caller walking a string
    // has to look at the byte itself to tell them apart. C0 AF and E0 80 AF would both spell
    // U+002F in too many bytes, ED A0 80 would be U+D800, and F4 90 80 80 would be U+110000.
    const std::pair<const char *, int> cases[] = {
        {"A", 1},
        {"", 0},
        {"\xc3\xa9", 2},         // U+00E9
        {"\xe2\x82\xac", 3},     // U+20AC
        {"\xf0\x9f\x98\x80", 4}, // U+1F600
        {"\xf4\x8f\xbf\xbf", 4}, // U+10FFFF, the last
        {"\x80", 0},             // a continuation byte alone
        {"\xc3", 0},             // cut by the NUL
        {"\xc3x", 0},            // cut by another character
        {"\xc0\xaf", 0},         // overlong
        {"\xe0\x80\xaf", 0},     // overlong
        {"\xed\xa0\x80", 0},     // a surrogate
        {"\xf4\x90\x80\x80", 0}, // beyond U+10FFFF
        {"\xff", 0},
        {"\xe2\x82\xacX", 3}, // only the first character counts
    };
    for (const auto &[text, length] : cases)
        EXPECT_EQ(GEN_UTIL_Utf8CharLength(text), length) << ::testing::PrintToString(std::string(text));
}

// The one rule for text that goes into a file, and the copy that keeps it.
TEST(GenUtilString, FileTextRuleAndTheCopyThatKeepsIt) {
    // EF BF BD is U+FFFD, the replacement character. Malformed input gets one per byte, so the
    // surrogate's three bytes become three; a well-formed but forbidden character gets one in
    // total, as C2 85 does. Literals are split where a hex digit follows, because the hex escape
    // would otherwise swallow the b or e.
    const struct {
        const char *text;
        int fault;
        const char *copied;     // line breaks replaced
        // Only CR and LF count as breaks to keep; vertical tab, form feed, NEL and the two
        // separators are replaced here too.
        const char *withBreaks; // line breaks kept
    } cases[] = {
        {"Ada Tester \xC3\xA9\xE2\x82\xAC", GEN_UTIL_TEXT_OK, "Ada Tester \xC3\xA9\xE2\x82\xAC",
         "Ada Tester \xC3\xA9\xE2\x82\xAC"},
        {"Gr\xF6\xDF"
         "e",
         GEN_UTIL_TEXT_NOT_UTF8,
         "Gr\xEF\xBF\xBD\xEF\xBF\xBD"
         "e",
         "Gr\xEF\xBF\xBD\xEF\xBF\xBD"
         "e"}, // Latin-1
        {"a\r\nb", GEN_UTIL_TEXT_LINE_BREAK,
         "a\xEF\xBF\xBD\xEF\xBF\xBD"
         "b",
         "a\r\nb"},
        {"a\tb", GEN_UTIL_TEXT_CONTROL,
         "a\xEF\xBF\xBD"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"a\vb\fc", GEN_UTIL_TEXT_CONTROL,
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c"},
        {"a\xC2\x85"
         "b",
         GEN_UTIL_TEXT_CONTROL,
         "a\xEF\xBF\xBD"
         "b",
         "a\xEF\xBF\xBD"
         "b"}, // NEL, a C1 control
        {"a\x7F", GEN_UTIL_TEXT_CONTROL, "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
        {"a\xE2\x80\xA8"
         "b",
         GEN_UTIL_TEXT_SEPARATOR,
         "a\xEF\xBF\xBD"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"a\xE2\x80\xA9", GEN_UTIL_TEXT_SEPARATOR, "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
        {"\xED\xA0\x80", GEN_UTIL_TEXT_NOT_UTF8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GEN_UTIL_CheckFileText(c.text), c.fault);
        char out[64];
        // The result is the length after replacement, without the NUL. A one-byte fault grows to
        // three bytes, so a buffer sized for the source text can be too small.
        EXPECT_EQ(GEN_UTIL_CopyAsFileText(out, sizeof out, c.text, 0),
                  static_cast<int>(std::strlen(c.copied)));
        EXPECT_STREQ(out, c.copied);
        // U+FFFD itself satisfies the rule, so a copy made without breaks passes the check. The
        // copy below is not checked this way, because a kept CR or LF is a fault to it.
        EXPECT_EQ(GEN_UTIL_CheckFileText(out), GEN_UTIL_TEXT_OK);
        GEN_UTIL_CopyAsFileText(out, sizeof out, c.text, 1);
        EXPECT_STREQ(out, c.withBreaks);
    }
    // A character that does not fit is left out whole.
    char small[4];
    // The euro sign needs three bytes, and only two are free beside the 'a' and the NUL; writing
    // part of it would leave malformed UTF-8.
    EXPECT_EQ(GEN_UTIL_CopyAsFileText(small, sizeof small, "a\xE2\x82\xAC", 0), 1);
    EXPECT_STREQ(small, "a");
}
