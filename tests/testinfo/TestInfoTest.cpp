// The settings file module on real files in a temporary working directory.

#include "testinfo/QMGen2TestInfo.h"

#include "platform/files.h"

#include "TestWorkDir.h"
#include "Unprivileged.h"
#ifdef QMG2_CALL_SHIM
#include "CallShim.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

const char *const kName = "QMGEN2_Test_Info.txt";

// The default file, line by line (the title's empty line apart).
const std::vector<std::string> kDefaultLines = {
    "QMG2 Test Information\r\n",
    "\r\n",
    "Com Port: 0\r\n",
    "Baud Rate: 9600\r\n",
    "Operator's Name: \r\n",
    "Certificate Storage Location: \r\n",
    "Product's Name: \r\n",
    "Part Number: \r\n",
    "Blank Current (mA): 4.0\r\n",
    "Solution Current (mA): 14.9\r\n",
};

std::string Join(const std::vector<std::string> &lines) {
    std::string all;
    for (const auto &line : lines)
        all += line;
    return all;
}

// Must stay below kDefaultLines: objects at namespace scope in one file are built in the order of
// their definitions, so higher up it would join a vector that is not built yet.
const std::string kDefault = Join(kDefaultLines);

// The default file with the line of `item` replaced.
std::string DefaultWith(int item, const std::string &line) {
    std::vector<std::string> lines = kDefaultLines;
    // Items count from 0 after the title and the empty line, so item 0 is index 2 and item 7 is
    // the last line, index 9.
    lines[item + 2] = line;
    return Join(lines);
}

int Get(int item, int *value, const char **text) {
    return QMGEN2_Test_Info_GetItemValue(item, value, text);
}

int ReadInt(int item) {
    int value = 12345;
    EXPECT_EQ(1, Get(item, &value, nullptr)) << "item " << item;
    return value;
}

std::string ReadText(int item) {
    const char *text = nullptr;
    EXPECT_EQ(1, Get(item, nullptr, &text)) << "item " << item;
    return text != nullptr ? text : "(null)";
}

// Each test gets its own object and with it a new, empty working directory, so the settings file
// is missing until SetContent or the module makes it. Content reads the bytes from the disk in
// binary, so line ends are compared exactly.
class TestInfoFile : public ::testing::Test {
  protected:
    TestWorkDir dir;

    std::string Content() const { return dir.read(kName); }
    void SetContent(const std::string &content) const { dir.write(kName, content); }
    // Names in the directory other than the settings file (temporary files).
    std::vector<std::string> Others() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename() != kName)
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(TestInfoFile, MissingFileIsCreatedWithTheDefaults) {
    int value = 0;
    ASSERT_EQ(1, Get(QMGEN2_TEST_INFO_SOLUTION_CURRENT, &value, nullptr));
    // 14.9 has no exact single-precision form; the nearest is about 14.8999996. A thousand times
    // that, cut to a whole number, is 14899 and not 14900.
    EXPECT_EQ(14899, value);
    EXPECT_EQ(193u, Content().size());
    EXPECT_EQ(kDefault, Content());

    EXPECT_EQ(0, ReadInt(QMGEN2_TEST_INFO_COM_PORT));
    EXPECT_EQ(9600, ReadInt(QMGEN2_TEST_INFO_BAUD_RATE));
    for (int item = QMGEN2_TEST_INFO_OPERATOR_NAME; item <= QMGEN2_TEST_INFO_PART_NUMBER; item++)
        EXPECT_EQ("", ReadText(item));
    EXPECT_EQ(4000, ReadInt(QMGEN2_TEST_INFO_BLANK_CURRENT));
    EXPECT_EQ(kDefault, Content());
}

// A save whose write falls short (a full disk) leaves the old file whole,
// also when the file is larger than the stream's buffer, part of which
// already reached the disk before the write failed. The file is as large
// as the module still reads (it refuses one larger than its ten lines can
// be, 5010 bytes, and would then save nothing at all).
TEST_F(TestInfoFile, SaveThatFallsShortLeavesTheOldFileWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no per-process file size limit (RLIMIT_FSIZE) that makes a write fall short";
#else
    std::string large = kDefault;
    // 193 bytes plus 370 fillers of 13 make 5003; one more would give 5016 and pass the bound.
    while (large.size() + 13 <= 5010)
        large += "Filler line\r\n";
    SetContent(large);
    // The limit of 2000 bytes lies well inside the 5003 to be written. The child's 0 only shows
    // that it ran to its end; whether the old file survived is judged from the disk by the parent.
    EXPECT_EQ(0, RunWithFileSizeLimit(2000, [] {
                  QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr);
                  return 0;
              }));
    EXPECT_EQ(large, Content());
    EXPECT_TRUE(Others().empty());

    // Without the limit the same save goes through: the file is one the module saves to.
    EXPECT_EQ(1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr));
    EXPECT_EQ(3, ReadInt(QMGEN2_TEST_INFO_COM_PORT));
    EXPECT_EQ(large.size(), Content().size());
#endif
}

TEST_F(TestInfoFile, EmptyFileIsReplacedByTheDefaults) {
    SetContent("");
    EXPECT_EQ(9600, ReadInt(QMGEN2_TEST_INFO_BAUD_RATE));
    EXPECT_EQ(kDefault, Content());

    SetContent("");
    EXPECT_EQ(1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr));
    EXPECT_EQ(DefaultWith(0, "Com Port: 3\r\n"), Content());
}

struct ReadCase {
    std::string content;
    int item;
    int value;
};

// GoogleTest finds this overload by the argument's type and prints a failing case with it; the cut
// at 40 characters keeps the 400-digit numbers out of the output.
void PrintTo(const ReadCase &c, std::ostream *os) {
    *os << "item " << c.item << " in \"" << c.content.substr(0, 40) << "\"";
}

class ReadNumber : public TestInfoFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadNumber, GivesTheValueAfterTheFirstKey) {
    SetContent(GetParam().content);
    EXPECT_EQ(GetParam().value, ReadInt(GetParam().item));
    EXPECT_EQ(GetParam().content, Content());
}

// The key is searched as text, not as a line start, so the one inside "Old Com Port" counts, and
// the first of two wins. Blanks and a plus sign before the digits are accepted and letters after
// them ignored: "  +7x" gives 7. A value without digits gives 0, still as a successful read, and a
// number beyond int is clamped to the nearer limit.
INSTANTIATE_TEST_SUITE_P(
    IntItems, ReadNumber,
    ::testing::Values(ReadCase{"Old Com Port: 5\r\n", 0, 5}, ReadCase{"Com Port: 7", 0, 7},
                      ReadCase{"Title\nxBaud Rate: 19200\n", 1, 19200}, ReadCase{"Com Port: -3\r\n", 0, -3},
                      ReadCase{"Com Port:  +7x\r\n", 0, 7}, ReadCase{"Com Port: 3\r\nCom Port: 4\r\n", 0, 3},
                      // not a number, or beyond int's range
                      ReadCase{"Com Port: abc\r\n", 0, 0}, ReadCase{"Com Port: \r\n", 0, 0},
                      ReadCase{"Baud Rate: 2147483647\r\n", 1, INT_MAX},
                      ReadCase{"Baud Rate: -2147483648\r\n", 1, INT_MIN},
                      ReadCase{"Baud Rate: 99999999999999999999\r\n", 1, INT_MAX},
                      ReadCase{"Baud Rate: -99999999999\r\n", 1, INT_MIN}));

// Currents are returned in thousandths, from a single-precision number and cut towards zero:
// 12.3456789 becomes 12345. Exponents and hex floats count, 0x1p3 being 8 and thus 8000, while a
// bare 0x gives 0. 2147483.647 would just fit as written, but the nearest single-precision value
// is 2147483.75, which lands above INT_MAX and is clamped. The 400-digit texts check that the
// length of a number upsets neither a tiny nor a huge result.
INSTANTIATE_TEST_SUITE_P(
    Currents, ReadNumber,
    ::testing::Values(
        ReadCase{"Solution Current (mA): 14.9\r\n", 7, 14899},
        ReadCase{"Solution Current (mA): 14.900000\r\n", 7, 14899},
        ReadCase{"Blank Current (mA): 4.0\r\n", 6, 4000},
        ReadCase{"Blank Current (mA): 12.3456789\r\n", 6, 12345},
        ReadCase{"Blank Current (mA): -5.5\r\n", 6, -5500},
        ReadCase{"Blank Current (mA):  +2.5mA\r\n", 6, 2500},
        ReadCase{"Blank Current (mA): 1e1\r\n", 6, 10000}, ReadCase{"Blank Current (mA): 0x1p3\r\n", 6, 8000},
        ReadCase{"Blank Current (mA): 0x\r\n", 6, 0},
        ReadCase{"Blank Current (mA): -2147483.5\r\n", 6, -2147483500},
        // not a number: 0
        ReadCase{"Blank Current (mA): abc\r\n", 6, 0}, ReadCase{"Blank Current (mA): \r\n", 6, 0},
        ReadCase{"Blank Current (mA): +-1\r\n", 6, 0}, ReadCase{"Blank Current (mA): nan\r\n", 6, 0},
        // beyond int's or float's range: clamped, or 0 when tiny
        ReadCase{"Blank Current (mA): 2147483.647\r\n", 6, INT_MAX},
        ReadCase{"Blank Current (mA): inf\r\n", 6, INT_MAX},
        ReadCase{"Blank Current (mA): -inf\r\n", 6, INT_MIN},
        ReadCase{"Blank Current (mA): 1e30\r\n", 6, INT_MAX},
        ReadCase{"Blank Current (mA): -1e30\r\n", 6, INT_MIN},
        ReadCase{"Blank Current (mA): 1e999999\r\n", 6, INT_MAX},
        ReadCase{"Blank Current (mA): 0x1p999\r\n", 6, INT_MAX},
        ReadCase{"Blank Current (mA): 1e-40\r\n", 6, 0}, ReadCase{"Blank Current (mA): -1e-999\r\n", 6, 0},
        ReadCase{"Blank Current (mA): 0." + std::string(400, '0') + "1\r\n", 6, 0},
        ReadCase{"Blank Current (mA): " + std::string(400, '9') + "\r\n", 6, INT_MAX}));

TEST_F(TestInfoFile, TextValueRunsToTheLineEndAndStaysValidUntilItsItemIsReadAgain) {
    // The keys stand in another order than in the default file and their lines end differently.
    // Only the line end closes a value, so the blanks after AB-12 and the second colon in "x: y"
    // belong to the text.
    SetContent("Part Number: AB-12  \nProduct's Name: Q\r\nOperator's Name: x: y\r\n");
    const char *part = nullptr;
    ASSERT_EQ(1, Get(QMGEN2_TEST_INFO_PART_NUMBER, nullptr, &part));
    EXPECT_STREQ("AB-12  ", part);
    EXPECT_EQ("Q", ReadText(QMGEN2_TEST_INFO_PRODUCT_NAME));
    EXPECT_EQ("x: y", ReadText(QMGEN2_TEST_INFO_OPERATOR_NAME));
    // Reading two other text items has not disturbed this pointer, so the items do not share one
    // buffer.
    EXPECT_STREQ("AB-12  ", part);

    SetContent("Part Number: CD\r\n");
    EXPECT_EQ("CD", ReadText(QMGEN2_TEST_INFO_PART_NUMBER));
    // The old pointer now shows the new text: a caller that needs the earlier value must copy it
    // before reading the same item again.
    EXPECT_STREQ("CD", part);
}

TEST_F(TestInfoFile, TextValueOfAVeryLongLineIsCutAt499CharactersFromTheKey) {
    const std::pair<int, std::string> keys[] = {{2, "Operator's Name: "},
                                                {3, "Certificate Storage Location: "},
                                                {4, "Product's Name: "},
                                                {5, "Part Number: "}};
    for (const auto &[item, key] : keys) {
        SetContent("Title\r\n" + key + std::string(1000, 'a') + "\r\nnext\r\n");
        // The 499 characters include the key: the 17 of the operator's key leave 482 for the
        // value, the 30 of the certificate's key leave 469.
        EXPECT_EQ(std::string(499 - key.size(), 'a'), ReadText(item)) << key;
    }
}

TEST_F(TestInfoFile, FailedReadSetsTheOutputsAndLeavesTheFile) {
    // In each case the read finds no key, or the number is no item. "Com Port:5" fails here
    // although a save still finds and replaces such a line, as the keyWithoutSpace case below
    // shows. The s suffix on the last text keeps what follows the NUL; without it the string would
    // end there.
    const std::pair<std::string, int> cases[] = {
        {"Com Port:5\r\n", QMGEN2_TEST_INFO_COM_PORT},           // the reading key has a space
        {"Baud Rate: 1\r\n", QMGEN2_TEST_INFO_SOLUTION_CURRENT}, // key missing
        {"Baud Rate: 1\r\n", QMGEN2_TEST_INFO_PART_NUMBER},
        {kDefault, 8},
        {kDefault, -1},
        {"Title\r\n\0Com Port: 5\r\n"s, QMGEN2_TEST_INFO_COM_PORT}, // a NUL ends the text
    };
    for (const auto &[content, item] : cases) {
        SetContent(content);
        int value = 12345;
        const char *text = "untouched";
        EXPECT_EQ(-1, Get(item, &value, &text)) << item;
        EXPECT_EQ(-1, value) << item;
        EXPECT_EQ(nullptr, text) << item;
        EXPECT_EQ(content, Content()) << item;
    }
}

TEST_F(TestInfoFile, ItemOutOfRangeIsNotSaved) {
    SetContent(DefaultWith(0, "Com Port: 4\r\n"));
    EXPECT_EQ(-1, QMGEN2_Test_Info_SaveItemValue(8, 3, "x"));
    EXPECT_EQ(-1, QMGEN2_Test_Info_SaveItemValue(-1, 3, "x"));
    EXPECT_EQ(DefaultWith(0, "Com Port: 4\r\n"), Content());
}

// A file renamed into place brings another inode, so an equal number shows that the file was not
// replaced. The second save, with a new value, proves that saving works here at all.
TEST_F(TestInfoFile, SavingTheValueItHoldsLeavesTheFileInPlace) {
    SetContent(DefaultWith(0, "Com Port: 4\r\n"));
    struct stat before {};
    ASSERT_EQ(0, stat("QMGEN2_Test_Info.txt", &before));
    EXPECT_EQ(1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 4, nullptr));
    struct stat after {};
    ASSERT_EQ(0, stat("QMGEN2_Test_Info.txt", &after));
    EXPECT_EQ(before.st_ino, after.st_ino); // not replaced
    EXPECT_EQ(1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 5, nullptr));
    EXPECT_EQ(DefaultWith(0, "Com Port: 5\r\n"), Content());
}

// A power cut just after a save must leave the old file or the new one,
// never an empty one under the name: the new content reaches the disk
// before it takes the file's name, and the folder, which holds the name,
// reaches it after. So for the defaults written into a missing file, and
// for a save.
TEST_F(TestInfoFile, SaveIsOnTheDiskBeforeItTakesTheFilesName) {
#ifndef QMG2_CALL_SHIM
    GTEST_SKIP() << "the calls are watched on Linux only";
#else
    const std::string file = fs::canonical(dir.path()).string() + "/" + kName;
    // The order matters: the first entry needs the file to be missing so that the read creates it,
    // and the second then saves a changed value into that file.
    const std::function<void()> saves[] = {
        [] { ReadInt(QMGEN2_TEST_INFO_COM_PORT); },
        [] { EXPECT_EQ(1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 4, nullptr)); },
    };
    for (const auto &save : saves) {
        callshim::Watch(dir.path());
        save();
        const std::vector<std::string> calls = callshim::Calls();
        callshim::Stop();
        const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const std::string &call) {
            return call.starts_with("rename ") && call.ends_with(" " + file);
        });
        ASSERT_NE(renamed, calls.end()) << ::testing::PrintToString(calls);
        // Cuts the source out of "rename SOURCE TARGET": 7 characters go for the word and its
        // space, one more for the space before the target. A call of 16 characters with a target
        // of 4 leaves 16 - 8 - 4 = 4.
        const std::string temp = renamed->substr(7, renamed->size() - 8 - file.size());
        // The search ends at the rename, so a sync that came only later counts as not found.
        EXPECT_NE(std::find(calls.begin(), renamed, "fsync " + temp), renamed)
            << "not synced before the rename: " << ::testing::PrintToString(calls);
        // This search starts at the rename, since a folder synced earlier would not yet hold the
        // new name.
        EXPECT_NE(std::find(renamed, calls.end(), "fsync " + fs::canonical(dir.path()).string()), calls.end())
            << "the folder not synced after the rename: " << ::testing::PrintToString(calls);
    }
    EXPECT_EQ(DefaultWith(0, "Com Port: 4\r\n"), Content());
#endif
}

// One save: the file before, the arguments and the file after. A text of nullopt is passed as a
// null pointer, which is a different argument from an empty string.
struct SaveCase {
    const char *name;
    std::string content;
    int item;
    int intValue;
    std::optional<std::string> text;
    std::string expected;
};

void PrintTo(const SaveCase &c, std::ostream *os) {
    *os << c.name;
}

class Save : public TestInfoFile, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(Save, ReplacesTheItemsLineAndKeepsTheRest) {
    SetContent(GetParam().content);
    const auto &text = GetParam().text;
    EXPECT_EQ(1, QMGEN2_Test_Info_SaveItemValue(GetParam().item, GetParam().intValue,
                                                text ? text->c_str() : nullptr));
    EXPECT_EQ(GetParam().expected, Content());
}

// Number items ignore the text and text items ignore the number. Currents are written with six
// decimals from a single-precision value, so 123456 comes out as 123.456001. A null text saves an
// empty value, which is what the default line already holds, and %s%n must arrive as plain
// characters, not act as a format. A long text is cut so that key, value and line end make 499: 17
// + 480 + 2.
INSTANTIATE_TEST_SUITE_P(
    IntoTheDefaultFile, Save,
    ::testing::Values(SaveCase{"port", kDefault, 0, 3, std::nullopt, DefaultWith(0, "Com Port: 3\r\n")},
                      SaveCase{"baud", kDefault, 1, 2400, "ignored", DefaultWith(1, "Baud Rate: 2400\r\n")},
                      SaveCase{"operator", kDefault, 2, 99, "Jane Doe ",
                               DefaultWith(2, "Operator's Name: Jane Doe \r\n")},
                      SaveCase{"certificate", kDefault, 3, 0, "C:\\certs",
                               DefaultWith(3, "Certificate Storage Location: C:\\certs\r\n")},
                      SaveCase{"product", kDefault, 4, 0, "QMG2", DefaultWith(4, "Product's Name: QMG2\r\n")},
                      SaveCase{"part", kDefault, 5, 0, "%s%n", DefaultWith(5, "Part Number: %s%n\r\n")},
                      SaveCase{"nullText", kDefault, 5, 0, std::nullopt, kDefault},
                      SaveCase{"blank", kDefault, 6, 4000, std::nullopt,
                               DefaultWith(6, "Blank Current (mA): 4.000000\r\n")},
                      SaveCase{"solution", kDefault, 7, 14899, std::nullopt,
                               DefaultWith(7, "Solution Current (mA): 14.899000\r\n")},
                      SaveCase{"singlePrecision", kDefault, 7, 123456, std::nullopt,
                               DefaultWith(7, "Solution Current (mA): 123.456001\r\n")},
                      SaveCase{"negative", kDefault, 6, -1500, std::nullopt,
                               DefaultWith(6, "Blank Current (mA): -1.500000\r\n")},
                      SaveCase{"longText", kDefault, 2, 0, std::string(1000, 'a'),
                               DefaultWith(2, "Operator's Name: " + std::string(480, 'a') + "\r\n")}));

// The first line holding the key is replaced whole, so the word Old before it goes too. Lines
// ahead of it are rewritten: each is cut to 499 characters and ends in CR LF, two adjacent line
// end characters counting as one end. What follows is kept byte for byte, the 1000 Ys included, up
// to a NUL, where the text ends. A missing key is appended, after a line end if the last line
// lacks one; a key past the 499th character of its line counts as missing.
INSTANTIATE_TEST_SUITE_P(
    OddFiles, Save,
    ::testing::Values(
        SaveCase{"keyWithoutSpace", "Com Port:5\r\nBaud Rate: 1\r\n", 0, 3, std::nullopt,
                 "Com Port: 3\r\nBaud Rate: 1\r\n"},
        SaveCase{"keyInsideALine", "Old Com Port: 5\r\nCom Port: 6\r\n", 0, 3, std::nullopt,
                 "Com Port: 3\r\nCom Port: 6\r\n"},
        SaveCase{"missingKeyAfterAnUnendedLastLine", "QMG2\r\nBaud Rate: 1", 0, 3, std::nullopt,
                 "QMG2\r\nBaud Rate: 1\r\nCom Port: 3\r\n"},
        SaveCase{"missingKeyAfterAnLfEndedLastLine", "QMG2\nBaud Rate: 1\n", 0, 3, std::nullopt,
                 "QMG2\nBaud Rate: 1\nCom Port: 3\r\n"},
        SaveCase{"missingKeyAfterACrEndedLastLine", "QMG2\rBaud Rate: 1\r", 0, 3, std::nullopt,
                 "QMG2\rBaud Rate: 1\rCom Port: 3\r\n"},
        SaveCase{"lfOnly", "Title\n\nCom Port: 0\nBaud Rate: 9600\nPart Number: x\n\n", 1, 2400, std::nullopt,
                 "Title\r\nCom Port: 0\r\nBaud Rate: 2400\r\nPart Number: x\n\n"},
        SaveCase{"crOnlyAndMixed", "A\rB\n\rCom Port: 1\rrest\r", 0, 3, std::nullopt,
                 "A\r\nB\r\nCom Port: 3\r\nrest\r"},
        SaveCase{"nulAfterTheLine", "Title\r\nCom Port: 1\r\nBaud Rate: 2\r\n\0Part Number: x\r\n"s, 1, 5,
                 std::nullopt, "Title\r\nCom Port: 1\r\nBaud Rate: 5\r\n"},
        SaveCase{"nulBeforeTheKey", "Title\r\n\0Com Port: 1\r\n"s, 0, 3, std::nullopt,
                 "Title\r\nCom Port: 3\r\n"},
        SaveCase{"nulFirst", "\0Com Port: 1\r\n"s, 0, 3, std::nullopt, "Com Port: 3\r\n"},
        SaveCase{"longLinesAround", std::string(1000, 'X') + "\r\nCom Port: 1\r\n" + std::string(1000, 'Y'),
                 0, 3, std::nullopt, std::string(499, 'X') + "\r\nCom Port: 3\r\n" + std::string(1000, 'Y')},
        SaveCase{"keyBeyondTheCopiedPartOfALine", std::string(600, 'X') + "Com Port: 1\r\nBaud Rate: 2\r\n",
                 0, 3, std::nullopt, std::string(499, 'X') + "\r\nBaud Rate: 2\r\nCom Port: 3\r\n"},
        SaveCase{"longLineIntoAShortFile", "x", 2, 0, std::string(400, 'n'),
                 "x\r\nOperator's Name: " + std::string(400, 'n') + "\r\n"}));

// A value need not come back as it was saved: 14900 is written as 14.900000, read as about
// 14.8999996 and returned as 14899.
TEST_F(TestInfoFile, SavedCurrentReadsBackInSinglePrecision) {
    ASSERT_EQ(1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_SOLUTION_CURRENT, 14900, nullptr));
    EXPECT_EQ(DefaultWith(7, "Solution Current (mA): 14.900000\r\n"), Content());
    EXPECT_EQ(14899, ReadInt(QMGEN2_TEST_INFO_SOLUTION_CURRENT));
}

// The issue this guards against: an item appended to an unended last line
// was lost with that line at the next save of the line's own item.
TEST_F(TestInfoFile, AppendedItemSurvivesTheNextSaveOfTheLastLinesItem) {
    // The default file without its port line and without the last line end.
    std::vector<std::string> lines = kDefaultLines;
    lines.erase(lines.begin() + 2);
    lines.pop_back();
    const std::string allButTheLast = Join(lines);
    SetContent(allButTheLast + "Solution Current (mA): 14.9");
    // The order of the two saves is the point: the port is first appended behind the open line,
    // and only then is that line itself replaced. Had the append not closed the line, both items
    // would share it and the second save would drop the port.
    ASSERT_EQ(1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr));
    ASSERT_EQ(1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_SOLUTION_CURRENT, 12500, nullptr));
    EXPECT_EQ(3, ReadInt(QMGEN2_TEST_INFO_COM_PORT));
    EXPECT_EQ(12500, ReadInt(QMGEN2_TEST_INFO_SOLUTION_CURRENT));
    EXPECT_EQ(allButTheLast + "Solution Current (mA): 12.500000\r\nCom Port: 3\r\n", Content());
}

// Up to what the format holds (ten lines of 499 characters and CR LF) a
// file is read and saved; one byte more and it counts as unreadable: both
// operations fail and the file is never touched, however large it is.
TEST_F(TestInfoFile, FileLargerThanTheFormatHoldsIsUnreadableAndLeftAlone) {
    const std::string items = "Com Port: 4\r\nSolution Current (mA): 14.9\r\n";
    // 42 bytes of items, 4966 of f and 2 of line end make 5010. The f line is far longer than 499
    // characters, but it stands after the port line, so the save keeps it whole.
    const std::string fits = items + std::string(5010 - items.size() - 2, 'f') + "\r\n";
    ASSERT_EQ(5010u, fits.size());
    SetContent(fits);
    EXPECT_EQ(4, ReadInt(QMGEN2_TEST_INFO_COM_PORT));
    ASSERT_EQ(1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr));
    EXPECT_EQ("Com Port: 3" + fits.substr(std::string("Com Port: 4").size()), Content());

    for (const std::string &tooLarge : {fits + "x", items + std::string(10'000'000, 'f')}) {
        SetContent(tooLarge);
        int value = 12345;
        const char *text = "untouched";
        EXPECT_EQ(-1, Get(QMGEN2_TEST_INFO_COM_PORT, &value, &text));
        EXPECT_EQ(-1, value);
        // The outputs are set here, unlike in DirectoryInTheFilesPlace, where they keep their
        // values.
        EXPECT_EQ(nullptr, text);
        EXPECT_EQ(-1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr));
        EXPECT_EQ(-1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_BAUD_RATE, 2400, nullptr));
        // EXPECT_TRUE, because EXPECT_EQ would print both texts on a failure, up to ten million
        // characters.
        EXPECT_TRUE(Content() == tooLarge) << "size " << tooLarge.size();
        EXPECT_TRUE(Others().empty());
    }
}

// No save makes the file unreadable: one that would take it past the 5010
// bytes is refused and says how much room is left; several values saved at
// once go in together or not at all.
TEST_F(TestInfoFile, SaveThatWouldPassTheBoundIsRefusedAndSaysWhatIsLeft) {
    const std::string filler = "Note: " + std::string(4700, 'n') + "\r\n";
    const std::string start = kDefault + filler; // 193 + 4708 bytes: 109 left
    ASSERT_EQ(4901u, start.size());
    SetContent(start);
    const std::string fits(109, 'a'), tooLong(110, 'a');

    // The operator's value is empty in the default file, so the whole text counts as growth: 110
    // bytes against the 109 left.
    ASSERT_EQ(-1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_OPERATOR_NAME, 0, tooLong.c_str()));
    EXPECT_EQ(QMGEN2_TEST_INFO_SAVE_TOO_LARGE, QMGEN2_Test_Info_LastSave().reason);
    EXPECT_EQ(109, QMGEN2_Test_Info_LastSave().bytesLeft);
    EXPECT_EQ(110, QMGEN2_Test_Info_LastSave().bytesNeeded);
    EXPECT_EQ(start, Content());

    // The first change alone would fit. Together they need 1 + 110 = 111 bytes, so the set is
    // refused and the P must not reach the file either.
    const QMGen2TestInfoChange both[] = {{QMGEN2_TEST_INFO_PRODUCT_NAME, 0, "P"},
                                         {QMGEN2_TEST_INFO_PART_NUMBER, 0, tooLong.c_str()}};
    ASSERT_EQ(-1, QMGEN2_Test_Info_SaveItemValues(both, 2));
    EXPECT_EQ(111, QMGEN2_Test_Info_LastSave().bytesNeeded);
    EXPECT_EQ(start, Content()) << "nothing of a refused set is saved";

    ASSERT_EQ(1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_OPERATOR_NAME, 0, fits.c_str()));
    EXPECT_EQ(QMGEN2_TEST_INFO_SAVE_OK, QMGEN2_Test_Info_LastSave().reason);
    EXPECT_EQ(5010u, Content().size());
    EXPECT_EQ(fits, ReadText(QMGEN2_TEST_INFO_OPERATOR_NAME));

    // The file is full now, so this works only because the set is weighed as a whole: 109 bytes
    // leave the operator's line and 109 enter the product's, a growth of 0.
    const QMGen2TestInfoChange swap[] = {{QMGEN2_TEST_INFO_OPERATOR_NAME, 0, ""},
                                         {QMGEN2_TEST_INFO_PRODUCT_NAME, 0, fits.c_str()}};
    ASSERT_EQ(1, QMGEN2_Test_Info_SaveItemValues(swap, 2));
    EXPECT_EQ("", ReadText(QMGEN2_TEST_INFO_OPERATOR_NAME));
    EXPECT_EQ(fits, ReadText(QMGEN2_TEST_INFO_PRODUCT_NAME));
    EXPECT_EQ(5010u, Content().size());
}

TEST_F(TestInfoFile, PathFollowsTheWorkingDirectory) {
    ASSERT_EQ(1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr));
    fs::create_directory(dir.file("other"));
    // The same bare file name now means a file in another folder; the module has to look it up
    // anew on each call instead of keeping the first path.
    fs::current_path(dir.file("other"));
    EXPECT_EQ(0, ReadInt(QMGEN2_TEST_INFO_COM_PORT));
    EXPECT_EQ(kDefault, dir.read("other/"s + kName));
    EXPECT_EQ(DefaultWith(0, "Com Port: 3\r\n"), Content());
}

// A working directory outside the ANSI code page (on Windows).
TEST_F(TestInfoFile, WorkingDirectoryWithNonAsciiLetters) {
    const std::string name = "Prüfplatz Ωμ 試験";
    fs::create_directory(TestWorkDir::Path(dir.file(name)));
    fs::current_path(TestWorkDir::Path(dir.file(name)));
    EXPECT_EQ(14899, ReadInt(QMGEN2_TEST_INFO_SOLUTION_CURRENT));
    ASSERT_EQ(1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr));
    EXPECT_EQ(3, ReadInt(QMGEN2_TEST_INFO_COM_PORT));
    EXPECT_EQ(DefaultWith(0, "Com Port: 3\r\n"), dir.read(name + "/" + kName));
    EXPECT_FALSE(fs::exists(dir.file(kName)));
}

TEST_F(TestInfoFile, RemovedWorkingDirectoryFailsWithoutWritingElsewhere) {
    // If an unknown working directory were taken as empty text, a name joined to it with a slash
    // would point into the root folder; this is where such a stray file would appear.
    const fs::path stray = fs::path("/") / kName;
    ASSERT_FALSE(fs::exists(stray));
    fs::create_directory(dir.file("gone"));
    fs::current_path(dir.file("gone"));
    std::error_code ec;
    fs::remove(dir.file("gone"), ec);
    if (ec && kWindows)
        GTEST_SKIP() << "Windows does not remove a directory that a process works in: " << ec.message();
    ASSERT_FALSE(ec) << ec.message();

    int value = 12345;
    EXPECT_EQ(-1, Get(QMGEN2_TEST_INFO_COM_PORT, &value, nullptr));
    // With no directory there is no file to search, and the output keeps its value; a missing key
    // would have set it to -1.
    EXPECT_EQ(12345, value);
    EXPECT_EQ(-1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr));
    EXPECT_FALSE(fs::exists(stray));
}

TEST_F(TestInfoFile, DirectoryInTheFilesPlace) {
    // A directory can neither be read as text nor be replaced by renaming a file over it, so both
    // operations have to fail and leave it in place.
    fs::create_directory(dir.file(kName));
    int value = 12345;
    const char *text = "untouched";
    EXPECT_EQ(-1, Get(QMGEN2_TEST_INFO_PART_NUMBER, &value, &text));
    EXPECT_EQ(12345, value);
    EXPECT_STREQ("untouched", text);
    EXPECT_EQ(-1, QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr));
    EXPECT_TRUE(fs::is_directory(dir.file(kName)));
    EXPECT_TRUE(Others().empty());
}

// Read-only cases run in a child that the permissions bind (see
// Unprivileged.h). Its results come back as bits of its exit code.
class ReadOnly : public TestInfoFile {
  protected:
    void SetModes(fs::perms dirMode, fs::perms fileMode) {
        if (fs::exists(dir.file(kName)))
            fs::permissions(dir.file(kName), fileMode);
        fs::permissions(dir.path(), dirMode);
    }
    void TearDown() override { fs::permissions(dir.path(), fs::perms::all); }
};

constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
// For a directory the execute bits mean search: without them the child could not open a file
// inside even for reading, and the cases that expect a successful read would fail.
constexpr fs::perms kReadOnlyDir =
    kReadOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// A save that the file does not take says so: -1, and why.
TEST_F(ReadOnly, FileIsNotReplacedAndTheSaveSaysSo) {
    SetContent(kDefault);
    // The directory is open to everyone, so on POSIX the system itself would let a new file be
    // renamed over the read-only one. That the save still fails shows that the module respects the
    // file's own mode.
    SetModes(fs::perms::all, kReadOnly);
    // A forked child cannot pass failed expectations on to this process, so it returns bits: 1 for
    // a save refused with the right reason, 2 for a read that still works, 3 for both.
    int results = RunUnprivileged([] {
        int port = -5;
        return (QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr) == -1 &&
                        QMGEN2_Test_Info_LastSave().reason == QMGEN2_TEST_INFO_SAVE_FILE &&
                        FileFailureKind() == FILE_FAILURE_NO_PERMISSION
                    ? 1
                    : 0) |
               (Get(QMGEN2_TEST_INFO_BAUD_RATE, &port, nullptr) == 1 && port == 9600 ? 2 : 0);
    });
    EXPECT_EQ(3, results);
    EXPECT_EQ(kDefault, Content());
    EXPECT_TRUE(Others().empty());
}

TEST_F(ReadOnly, DirectoryKeepsAnExistingFileAndTheSaveSaysSo) {
    if (!kReadOnlyDirectories)
        GTEST_SKIP() << kNoReadOnlyDirectories;
    SetContent(kDefault);
    // The file itself may be written, but nothing can be created beside it. A save that needs a
    // second file in the folder fails, while reading goes on as before.
    SetModes(kReadOnlyDir, fs::perms::all);
    int results = RunUnprivileged([] {
        int port = -5;
        return (QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr) == -1 ? 1 : 0) |
               (Get(QMGEN2_TEST_INFO_COM_PORT, &port, nullptr) == 1 && port == 0 ? 2 : 0);
    });
    EXPECT_EQ(3, results);
    EXPECT_EQ(kDefault, Content());
    EXPECT_TRUE(Others().empty());
}

TEST_F(ReadOnly, DirectoryWithoutTheFileFailsBothOperations) {
    if (!kReadOnlyDirectories)
        GTEST_SKIP() << kNoReadOnlyDirectories;
    SetModes(kReadOnlyDir, fs::perms::all);
    // The missing file cannot be created with the defaults either, so the read fails and port
    // keeps its -5; 3 means that both operations failed.
    int results = RunUnprivileged([] {
        int port = -5;
        return (Get(QMGEN2_TEST_INFO_COM_PORT, &port, nullptr) == -1 && port == -5 ? 1 : 0) |
               (QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr) == -1 ? 2 : 0);
    });
    EXPECT_EQ(3, results);
    EXPECT_FALSE(fs::exists(dir.file(kName)));
    EXPECT_TRUE(Others().empty());
}

TEST_F(ReadOnly, DirectoryWithAnEmptyFileReadsNoKeyAndKeepsItEmpty) {
    if (!kReadOnlyDirectories)
        GTEST_SKIP() << kNoReadOnlyDirectories;
    SetContent("");
    SetModes(kReadOnlyDir, fs::perms::all);
    // The empty file can be opened but not replaced by the defaults, so the read finds no key and
    // sets -1. In the test above, where there was no file at all, the output kept its -5.
    int results = RunUnprivileged([] {
        int port = -5;
        return (Get(QMGEN2_TEST_INFO_COM_PORT, &port, nullptr) == -1 && port == -1 ? 1 : 0) |
               (QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 3, nullptr) == -1 ? 2 : 0);
    });
    EXPECT_EQ(3, results);
    EXPECT_EQ("", Content());
    EXPECT_TRUE(Others().empty());
}

TEST_F(TestInfoFile, KillDuringASaveLeavesTheOldOrTheNewFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no fork: the child that is killed mid-save must share this process's state";
#else
    // A file as large as the format allows, so that kills land inside writes.
    const std::string tail = std::string(4500, 'T') + "\r\n";
    // 193 + 4502 = 4695 bytes. 1.000000 is four characters longer than 14.9, so a saved file has
    // 4699 and stays below the bound of 5010.
    const std::string initial = kDefault + tail;
    const std::string one = DefaultWith(7, "Solution Current (mA): 1.000000\r\n") + tail;
    const std::string two = DefaultWith(7, "Solution Current (mA): 2.000000\r\n") + tail;
    SetContent(initial);

    std::mt19937 random(20240501);
    for (int round = 0; round < 150; round++) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop and ends only by the signal, so it does not reach
            // the fixture's destructor, which would delete the directory under the parent. The
            // values alternate because saving the value already there does not replace the file.
            for (int i = 0;; i++)
                QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_SOLUTION_CURRENT, i % 2 ? 1000 : 2000,
                                               nullptr);
        }
        // From 0 to just under 20 ms, so that kills fall at different points of the saves.
        usleep(random() % 20000);
        kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the file is read; otherwise a last rename could still
        // change it.
        ASSERT_EQ(child, waitpid(child, &status, 0));
        const std::string now = Content();
        // The file is not reset between rounds, so the initial text is possible only until a first
        // save completes. Leftover temporary files are not checked, as a killed process cannot
        // remove its own.
        ASSERT_TRUE(now == initial || now == one || now == two)
            << "round " << round << ": " << now.size() << " bytes";
    }
#endif
}

} // namespace

// The approach line: there only while quick is chosen, so that going back to
// "as specified" leaves the file as it was, byte for byte.
TEST_F(TestInfoFile, ApproachLineComesAndGoesLeavingEveryOtherByte) {
    EXPECT_EQ(QMGEN2_Test_Info_GetApproachQuick(), 0);
    EXPECT_FALSE(fs::exists(dir.file(kName))); // a read never creates the file
    // Choosing what already holds needs no line, and therefore no file.
    EXPECT_EQ(QMGEN2_Test_Info_SaveApproachQuick(0), 1);
    EXPECT_FALSE(fs::exists(dir.file(kName)));

    EXPECT_EQ(QMGEN2_Test_Info_SaveApproachQuick(1), 1);
    EXPECT_EQ(Content(), kDefault + "Approach: quick\r\n");
    EXPECT_EQ(QMGEN2_Test_Info_GetApproachQuick(), 1);
    // Saving the same choice again must not add a second line.
    EXPECT_EQ(QMGEN2_Test_Info_SaveApproachQuick(1), 1);
    EXPECT_EQ(Content(), kDefault + "Approach: quick\r\n");
    EXPECT_EQ(QMGEN2_Test_Info_SaveApproachQuick(0), 1);
    EXPECT_EQ(Content(), kDefault);

    // Taken out from the middle of a hand-edited file, line end and all.
    const std::string edited = "QMG2 Test Information\r\nApproach:  quick \t\nCom Port: 3\n";
    // Blanks around the value are accepted on reading, and the removal takes the whole line with
    // its LF, although the title above ends in CR LF.
    SetContent(edited);
    EXPECT_EQ(QMGEN2_Test_Info_GetApproachQuick(), 1);
    EXPECT_EQ(QMGEN2_Test_Info_SaveApproachQuick(0), 1);
    EXPECT_EQ(Content(), "QMG2 Test Information\r\nCom Port: 3\n");

    // Other values are the approach as specified; the numbered items never reach the line.
    for (const char *value : {"as specified", "Quick", "quickly", ""}) {
        // The comparison is exact: a capital Q or extra letters do not count as quick.
        SetContent(kDefault + "Approach: " + value + "\r\n");
        EXPECT_EQ(QMGEN2_Test_Info_GetApproachQuick(), 0) << value;
    }
    EXPECT_EQ(-1, QMGEN2_Test_Info_GetItemValue(8, nullptr, nullptr));
}

TEST_F(TestInfoFile, ApproachLineThatWouldPassTheBoundIsRefused) {
    const std::string items = Join(kDefaultLines);
    // 193 + 4815 + 2 = 5010 leaves no room, and the approach line would need 17 bytes more.
    const std::string full = items + std::string(5010 - items.size() - 2, 'f') + "\r\n";
    SetContent(full);
    EXPECT_EQ(QMGEN2_Test_Info_SaveApproachQuick(1), -1);
    EXPECT_EQ(Content(), full);
    EXPECT_EQ(QMGEN2_Test_Info_GetApproachQuick(), 0);
}
