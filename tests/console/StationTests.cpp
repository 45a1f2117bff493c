// Station > Details...: the operator and the station details set in the
// tool, saved one item at a time; the summary line; the folder chooser;
// no edits while a calibration runs.
#include "ConsoleFixture.h"

#include "MemPlatform.h"
#include "Unprivileged.h"
#include "console/QMGen2Main.h"
#include "console/QMGen2Station.h"
#include "console/QMGen2_Station.h"
#include "records/RecordSigning.h"
#include "records/RecordVerification.h"
#include "records/StationAudit.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// A file as a technician may have left it: values with spaces around them,
// a line the tool does not know, the items in their usual order.
const std::string handEdited = "QMG2 Test Information\r\n\r\n"
                               "Com Port: 3\r\n"
                               "Baud Rate: 2400\r\n"
                               "Operator's Name:  Ada Tester \r\n"
                               "Certificate Storage Location: \r\n"
                               "Product's Name: QMG2 Sensor\r\n"
                               "Part Number: PN-4711\r\n"
                               "Line Notes: bench 4\r\n"
                               "Blank Current (mA): 4.0\r\n"
                               "Solution Current (mA): 14.9\r\n";

// An empty part number reads "part number not set" and an empty records folder "records off".
// \xC2\xB7 is the middle dot in UTF-8, so these literals depend on the summary being UTF-8 bytes.
const char defaultSummary[] =
    "Operator: not set \xC2\xB7 Product: not set \xC2\xB7 part number not set \xC2\xB7 records off";

// Read afresh on each call, because the handle goes back to 0 when the panel closes. A test that
// needs the old handle has to keep its own copy.
int Station() {
    return QMGen2_StationPanelHandle;
}

// Replaces the first match only. When from does not occur, the expectation fails and the text
// comes back unchanged, so a mistyped pattern shows up here instead of as a puzzling mismatch
// later.
std::string Replaced(std::string text, const std::string &from, const std::string &to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The helpers look the panel up through Station() at each use, so they work only between
// openStation() and the press that closes the panel. summary() reads the main window instead and
// also works with the panel closed.
class StationTest : public ConsoleTest {
  protected:
    // Goes through the menu item as an operator would. The ASSERT lines end this helper only, not
    // the calling test, which carries on after a failure here.
    void openStation() {
        mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_STATION_DETAILS);
        ASSERT_GT(Station(), 0);
        ASSERT_TRUE(mem::PanelDisplayed(Station()));
    }
    void type(int control, const std::string &text) { mem::SetEntryText(Station(), control, text); }
    std::string entry(int control) const { return mem::TextOf(Station(), control); }
    std::string panelMessage() const { return mem::TextOf(Station(), STATION_MESSAGE); }
    std::string summary() const { return mem::TextOf(QMGen2_PanelHandle, PANEL_STATION_SUMMARY); }
    // May be called again in the same test: create_directory on a folder that already exists is no
    // error.
    std::string recordsDir() const {
        const std::string path = dir->file("records");
        std::filesystem::create_directory(path);
        return path;
    }
};

} // namespace

// Two starts in one test: first with the settings the fixture provides, where no detail is set,
// then with a hand-edited file in which each detail has a value.
TEST_F(StationTest, StartUpSummarisesTheDetailsAndTheDefaultFileHasNone) {
    startUp();
    EXPECT_EQ(summary(), defaultSummary);
    QMGen2_ShutDown();
    // The test has shut the program down itself, so the flag is reset by hand before the second
    // startUp().
    started = false;

    // The location line ends in a blank with nothing after it, so replacing "Location: " by itself
    // plus the folder fills in the value.
    writeSettings(Replaced(handEdited, "Location: ", "Location: D:\\Calibration Records"));
    startUp();
    // The operator's name appears without the extra blanks that the file has around it, and a part
    // number that is set stands alone, without a label.
    EXPECT_EQ(summary(), "Operator: Ada Tester \xC2\xB7 Product: QMG2 Sensor \xC2\xB7 PN-4711 \xC2\xB7 "
                         "records: D:\\Calibration Records");
}

TEST_F(StationTest, OpensWithTheFileValuesAndOkSavesOnlyTheChangedItem) {
    // The file has two blanks before the operator's name and one behind it, and the panel shows
    // neither the extra blank nor the trailing one. The untouched entry therefore differs from the
    // raw line, and must still not count as a change when OK is pressed.
    writeSettings(handEdited);
    startUp();
    openStation();
    EXPECT_EQ(entry(STATION_OPERATOR_NAME), "Ada Tester"); // without the spaces around it
    EXPECT_EQ(entry(STATION_PRODUCT_NAME), "QMG2 Sensor");
    EXPECT_EQ(entry(STATION_PART_NUMBER), "PN-4711");
    EXPECT_EQ(entry(STATION_CERTIFICATE_LOCATION), "");
    EXPECT_EQ(panelMessage(), "");
    // Closing the window by its frame has to act as Cancel does; StationCancelTest presses both.
    EXPECT_EQ(mem::CloseCtrlOf(Station()), STATION_CANCEL);
    EXPECT_EQ(mem::ParentOf(Station()), QMGen2_PanelHandle); // a dialog of the main window

    // Blanks and tabs at the ends are trimmed off, while a tab inside a value is refused, as the
    // tabInside case below shows.
    type(STATION_PRODUCT_NAME, "  QMG2 Probe\t");
    mem::Press(Station(), STATION_OK);

    // One line changed, trimmed; the operator's line with its spaces, the
    // unknown line and every other byte are as they were.
    EXPECT_EQ(settings(), Replaced(handEdited, "Product's Name: QMG2 Sensor", "Product's Name: QMG2 Probe"));
    EXPECT_EQ(Station(), 0);
    // Only the main window is left. The same count is used below to show that no second panel was
    // opened or left behind.
    EXPECT_EQ(mem::PanelCount(), 1);
    EXPECT_EQ(summary(),
              "Operator: Ada Tester \xC2\xB7 Product: QMG2 Probe \xC2\xB7 PN-4711 \xC2\xB7 records off");
    EXPECT_TRUE(mem::Popups().empty());
    EXPECT_EQ(messages(), "");
}

// The approach is a choice with two states, changed by a button. Its default is stored as no line
// at all, so files written before a choice was made and after it was taken back are identical.
TEST_F(StationTest, ApproachIsChosenHereAndOnlyQuickLeavesALine) {
    startUp();
    const std::string before = settings();
    openStation();
    EXPECT_EQ(entry(STATION_APPROACH), "as specified");
    // The button changes the panel's entry only; the file is written on OK.
    mem::Press(Station(), STATION_APPROACH_CHANGE);
    EXPECT_EQ(entry(STATION_APPROACH), "quick");
    mem::Press(Station(), STATION_OK);
    EXPECT_EQ(Station(), 0);
    // The new line goes to the end of the file, behind the last line break, and nothing before it
    // moves.
    EXPECT_EQ(settings(), before + "Approach: quick\r\n");

    openStation();
    EXPECT_EQ(entry(STATION_APPROACH), "quick");
    mem::Press(Station(), STATION_APPROACH_CHANGE);
    mem::Press(Station(), STATION_CANCEL); // nothing saved
    EXPECT_EQ(settings(), before + "Approach: quick\r\n");

    openStation();
    // An odd number of presses, starting from quick: as specified, quick, as specified. Ending on
    // the default also makes this save a removal of the line.
    mem::Press(Station(), STATION_APPROACH_CHANGE);
    mem::Press(Station(), STATION_APPROACH_CHANGE);
    mem::Press(Station(), STATION_APPROACH_CHANGE);
    EXPECT_EQ(entry(STATION_APPROACH), "as specified");
    mem::Press(Station(), STATION_OK);
    EXPECT_EQ(settings(), before); // byte for byte the file it was

    // A text value may not hold the approach's key either.
    openStation();
    // Here the text is an ordinary product name as far as the entry is concerned. It is refused
    // because the file is searched for its keys, and a value holding one could be taken for that
    // item's line.
    type(STATION_PRODUCT_NAME, "Approach: quick");
    mem::Press(Station(), STATION_OK);
    EXPECT_NE(Station(), 0);
    EXPECT_EQ(panelMessage(),
              "Product's Name cannot contain \"Approach:\", which the settings file uses as a key.");
    EXPECT_EQ(settings(), before);
}

// Covers both ends: OK with nothing changed must leave the bytes alone, and OK with four items
// changed must write all four at once.
TEST_F(StationTest, OkSavesEveryChangedItemAndAnUnchangedPanelLeavesTheFileAlone) {
    startUp();
    const std::string before = settings();
    openStation();
    mem::Press(Station(), STATION_OK);
    EXPECT_EQ(Station(), 0);
    EXPECT_EQ(settings(), before);

    // The folder has to exist before OK is pressed, since a location that does not exist is
    // refused.
    const std::string records = recordsDir();
    openStation();
    // The name holds a two-byte UTF-8 letter, which must reach both the file and the summary
    // unaltered.
    type(STATION_OPERATOR_NAME, "Zo\xC3\xAB Tester");
    type(STATION_PRODUCT_NAME, "QMG2 Sensor");
    type(STATION_PART_NUMBER, "PN-4711");
    type(STATION_CERTIFICATE_LOCATION, records);
    mem::Press(Station(), STATION_OK);

    // The expected file is built from the old one by filling the four empty values in place.
    // Comparing whole files also shows that the order of the lines and the remaining items did not
    // change.
    std::string expected = before;
    expected = Replaced(expected, "Operator's Name: ", "Operator's Name: Zo\xC3\xAB Tester");
    expected = Replaced(expected, "Location: ", "Location: " + records);
    expected = Replaced(expected, "Product's Name: ", "Product's Name: QMG2 Sensor");
    expected = Replaced(expected, "Part Number: ", "Part Number: PN-4711");
    EXPECT_EQ(settings(), expected);
    EXPECT_EQ(summary(),
              "Operator: Zo\xC3\xAB Tester \xC2\xB7 Product: QMG2 Sensor \xC2\xB7 PN-4711 \xC2\xB7 "
              "records: " +
                  records);

    // Emptied again: the records are off.
    openStation();
    EXPECT_EQ(entry(STATION_CERTIFICATE_LOCATION), records);
    // A single blank is trimmed to nothing, so it clears the folder just as an empty entry does.
    type(STATION_CERTIFICATE_LOCATION, " ");
    mem::Press(Station(), STATION_OK);
    // The location's line stays in the file with an empty value, unlike the approach line, which
    // disappears when it goes back to its default.
    EXPECT_NE(settings().find("Certificate Storage Location: \r\n"), std::string::npos);
    EXPECT_NE(summary().find("records off"), std::string::npos);
}

// One way of leaving the panel without saving. The function is a plain pointer, so the lambdas
// given below cannot capture anything and get the panel's handle as an argument.
struct CancelWay {
    const char *name;
    void (*close)(int panel);
};

class StationCancelTest : public StationTest, public ::testing::WithParamInterface<CancelWay> {};

TEST_P(StationCancelTest, ChangesNothing) {
    // The program starts from a file with odd spacing, so a cancel that rewrote the file, even
    // with the same values, would show up as a difference.
    writeSettings(handEdited);
    startUp();
    const std::string summaryBefore = summary();
    openStation();
    type(STATION_OPERATOR_NAME, "Somebody Else");
    // The handle is fetched before the call. Afterwards Station() has to be 0, which is why the
    // checks do not use the old handle.
    GetParam().close(Station());
    EXPECT_EQ(Station(), 0);
    EXPECT_EQ(mem::PanelCount(), 1);
    EXPECT_EQ(settings(), handEdited);
    EXPECT_EQ(summary(), summaryBefore);
    // Opened again, it shows the file's values, not the abandoned edit.
    openStation();
    EXPECT_EQ(entry(STATION_OPERATOR_NAME), "Ada Tester");
}

INSTANTIATE_TEST_SUITE_P(Ways, StationCancelTest,
                         ::testing::Values(CancelWay{"CancelButton",
                                                     [](int p) { mem::Press(p, STATION_CANCEL); }},
                                           CancelWay{"CloseBox", [](int p) { mem::PressClose(p); }}),
                         ParamName);

// One refused value: the control it is typed into, the exact message, and the settings file to
// start from. Cases that need no special file leave out the last member and get handEdited.
struct InvalidCase {
    const char *name;
    int control;
    std::string value;
    std::string message;
    std::string file = handEdited; // the settings file beforehand
};

class StationInvalidTest : public StationTest, public ::testing::WithParamInterface<InvalidCase> {};

// Each case types one acceptable change and one refused value, then presses OK. The save is all or
// nothing: a single refusal keeps the panel open and leaves both the file and the summary as they
// were.
TEST_P(StationInvalidTest, SavesNothingAndSaysWhyInThePanel) {
#ifdef _WIN32
    if (GetParam().value == "/proc")
        GTEST_SKIP()
            << "Windows has no /proc, a directory in which no file can be created even by an administrator";
#endif
    writeSettings(GetParam().file);
    std::filesystem::create_directory(dir->file("records"));
    // An ordinary file for the locationIsAFile case, which names it by a relative path. The case
    // needs the name to exist, otherwise it would get the message for a folder that does not
    // exist.
    dir->write("a-file", "x");
    startUp();
    openStation();
    // A valid change beside the invalid one is not saved either.
    type(STATION_PART_NUMBER, "PN-0815");
    // Has to come after the valid part number. In the tabInside case the control is the part
    // number itself, and its value then replaces PN-0815.
    type(GetParam().control, GetParam().value);
    mem::Press(Station(), STATION_OK);

    EXPECT_EQ(panelMessage(), GetParam().message);
    EXPECT_GT(Station(), 0) << "the panel stays open";
    EXPECT_EQ(settings(), GetParam().file);
    // The summary must not run ahead of the file by showing the valid change that was held back.
    EXPECT_EQ(summary().find("PN-0815"), std::string::npos);
}

// The length cases sit one step beyond the limits: 481 bytes against 480, and a slash plus 467
// letters, 468 bytes, against 467. Both limits leave the same room for a line: "Operator's Name: "
// has 17 bytes and "Certificate Storage Location: " has 30, so 17 + 480 and 30 + 467 each make
// 497.
INSTANTIATE_TEST_SUITE_P(
    Values, StationInvalidTest,
    ::testing::Values(
        InvalidCase{"lineBreak", STATION_OPERATOR_NAME, "Ada\nTester",
                    "Operator's Name must be a single line: remove the line break."},
        InvalidCase{"carriageReturn", STATION_PRODUCT_NAME, "QMG2\rSensor",
                    "Product's Name must be a single line: remove the line break."},
        InvalidCase{
            "operatorTooLong", STATION_OPERATOR_NAME, std::string(481, 'a'),
            "Operator's Name is too long: at most 480 bytes (a letter outside A to Z takes 2 to 4 bytes)."},
        // Counted in bytes, as said: 241 letters of two bytes each.
        InvalidCase{
            "operatorTooLongInBytes", STATION_OPERATOR_NAME,
            [] {
                std::string v;
                // 241 letters of two bytes make 482 bytes, just over the limit of 480. A check
                // that counted letters would let this value through.
                for (int i = 0; i < 241; i++)
                    v += "\xC3\xA9";
                return v;
            }(),
            "Operator's Name is too long: at most 480 bytes (a letter outside A to Z takes 2 to 4 bytes)."},
        InvalidCase{
            "locationTooLong", STATION_CERTIFICATE_LOCATION, "/" + std::string(467, 'd'),
            "Certificate Storage Location is too long: at most 467 bytes (a letter outside A to Z takes 2 "
            "to 4 bytes)."},
        // What would split the certificate's lines, or is no text at all.
        InvalidCase{
            "verticalTab", STATION_OPERATOR_NAME, "Ada\vTester",
            "Operator's Name cannot contain a tab, a form feed or another control character, nor a line or "
            "paragraph separator."},
        InvalidCase{
            "formFeed", STATION_PRODUCT_NAME, "QMG2\fSensor",
            "Product's Name cannot contain a tab, a form feed or another control character, nor a line or "
            "paragraph separator."},
        InvalidCase{
            "tabInside", STATION_PART_NUMBER, "PN\t4711",
            "Part Number cannot contain a tab, a form feed or another control character, nor a line or "
            "paragraph separator."},
        InvalidCase{
            "lineSeparator", STATION_OPERATOR_NAME, "Ada\xE2\x80\xA8Tester",
            "Operator's Name cannot contain a tab, a form feed or another control character, nor a line or "
            "paragraph separator."},
        InvalidCase{"latin1", STATION_OPERATOR_NAME,
                    "Gr\xF6\xDF"
                    "e",
                    "Operator's Name is not valid UTF-8 text: type it again."},
        InvalidCase{
            "anotherItemsKey", STATION_OPERATOR_NAME, "Ada Part Number: 5",
            "Operator's Name cannot contain \"Part Number:\", which the settings file uses as a key."},
        // Found first when the file lacks the key's own line or has it further down.
        InvalidCase{"comPortKeyWithoutItsLine", STATION_OPERATOR_NAME, "Ada Com Port: 5",
                    "Operator's Name cannot contain \"Com Port:\", which the settings file uses as a key.",
                    Replaced(handEdited, "Com Port: 3\r\n", "")},
        InvalidCase{"baudRateKeyAboveItsLine", STATION_PRODUCT_NAME, "QMG2 Baud Rate: 9600",
                    "Product's Name cannot contain \"Baud Rate:\", which the settings file uses as a key.",
                    Replaced(handEdited, "Baud Rate: 2400\r\n", "") + "Baud Rate: 2400\r\n"},
        InvalidCase{"locationMissing", STATION_CERTIFICATE_LOCATION, "no-such-folder",
                    "Certificate Storage Location: the folder does not exist."},
        InvalidCase{"locationIsAFile", STATION_CERTIFICATE_LOCATION, "a-file",
                    "Certificate Storage Location: this is not a folder."},
        // No file can be created in /proc, not even by root.
        InvalidCase{"locationNotWritable", STATION_CERTIFICATE_LOCATION, "/proc",
                    "Certificate Storage Location: no file can be created in this folder."}),
    ParamName);

// No edit may make the settings file unreadable: one that would take it
// past its 5010 bytes is refused with what is left, and nothing is saved.
TEST_F(StationTest, ValuesThatWouldPassTheFilesBoundAreRefusedWithTheBytesLeft) {
    // The note is a line that the tool does not know and has to keep, so it takes up room that no
    // entry in the panel can free. It has 12 + 4500 + 2 = 4514 bytes, on top of the 244 of
    // handEdited.
    const std::string notes = "Line Notes: " + std::string(4500, 'n') + "\r\n";
    const std::string full = handEdited + notes; // 4758 bytes: 252 left
    writeSettings(full);
    startUp();
    openStation();
    // Growth is counted against the value being replaced: 200 - 11 for "QMG2 Sensor" gives 189.
    // Alone this would fit in the 252 bytes left.
    type(STATION_PRODUCT_NAME, std::string(200, 'p')); // 189 more bytes
    // 100 - 7 for "PN-4711" gives 93. Neither value is too long for its line; only the sum, 189 +
    // 93 = 282, passes the bound, so the check has to cover the changes together.
    type(STATION_PART_NUMBER, std::string(100, 'q'));  // 93 more bytes
    mem::Press(Station(), STATION_OK);
    EXPECT_EQ(panelMessage(),
              "The settings file can grow by 252 more bytes only, and these values need 282: shorten them.");
    EXPECT_GT(Station(), 0);
    EXPECT_EQ(settings(), full);

    // Putting back the saved value takes its 93 bytes out of the sum. The remaining 189 fit, and
    // the panel that refused before now saves without being opened again.
    type(STATION_PART_NUMBER, "PN-4711");
    mem::Press(Station(), STATION_OK);
    EXPECT_EQ(Station(), 0);
    EXPECT_EQ(settings().size(), full.size() + 189);
}

// A value that the file holds in another encoding (Latin-1) is said to be
// no valid text, and stays byte for byte as it was while others are saved.
TEST_F(StationTest, ValueThatIsNotUtf8IsShownAsSuchAndKeptUntilChanged) {
    std::string latin1 = handEdited;
    // The 12 bytes replaced are the name with one blank on either side. The file has two blanks
    // after the colon, so one of them stays as the usual separator. The literal is split because
    // the letter e is also a hex digit and would otherwise be read as part of the escape before
    // it.
    latin1.replace(latin1.find(" Ada Tester "), 12,
                   "Gr\xF6\xDF"
                   "e");
    writeSettings(latin1);
    startUp();
    openStation();
    // The message is there as soon as the panel opens, before anything is typed. It is a notice
    // and does not stop other items from being saved.
    EXPECT_EQ(panelMessage(), "Operator's Name in the settings file is not valid UTF-8 text; it is kept as "
                              "it is until you change it.");
    // The operator's entry is left alone on purpose: what the panel shows there cannot equal the
    // bytes in the file, yet OK must not take it for a change.
    type(STATION_PART_NUMBER, "PN-0815");
    mem::Press(Station(), STATION_OK);
    EXPECT_EQ(Station(), 0);
    std::string expected = latin1;
    // Seven bytes replaced by seven, so the expected file has the same length and differs in the
    // part number alone.
    expected.replace(expected.find("PN-4711"), 7, "PN-0815");
    EXPECT_EQ(settings(), expected);
}

TEST_F(StationTest, ValuesAtTheirLongestAreSavedAndReadBackWhole) {
    startUp();
    openStation();
    // Exactly the limit, the counterpart of the 481 bytes refused above. Reading it back after the
    // panel is opened again shows that neither the write nor the read cuts it short.
    const std::string longest(480, 'n');
    type(STATION_OPERATOR_NAME, longest);
    type(STATION_CERTIFICATE_LOCATION, "records"); // relative: from the working directory
    // Created after the name was typed but before OK, which is early enough because the folder is
    // checked on OK.
    recordsDir();
    mem::Press(Station(), STATION_OK);
    ASSERT_EQ(Station(), 0) << mem::TextOf(mem::FindPanel("QMGen2_Station.uir", STATION), STATION_MESSAGE);
    openStation();
    EXPECT_EQ(entry(STATION_OPERATOR_NAME), longest);
    // The relative path is kept as typed and not turned into an absolute one.
    EXPECT_EQ(entry(STATION_CERTIFICATE_LOCATION), "records");
}

// The test needs a file that really cannot be written. Root ignores permission bits, so the press
// happens in a child process without root, and the result comes back as a number.
TEST_F(StationTest, AFileThatCannotBeReplacedIsReportedNotTakenForSaved) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no fork: the child that presses OK must share this process's panels";
#endif
    writeSettings(handEdited);
    startUp();
    openStation();
    type(STATION_OPERATOR_NAME, "Grace Tester");
    // The permission has to bind: the OK runs in a child without root.
    chmod(dir->path().c_str(), 0777);
    // The folder is open to everybody and only the file is read-only. POSIX lets a file in a
    // writable folder be replaced by renaming another over it whatever its own mode, so the
    // refusal has to come from looking at the file itself.
    chmod(dir->file(kSettingsFile).c_str(), 0444);
    // A failed EXPECT in the child would not reach this process, so the child does its own
    // comparing. What it does to its copy of the panels is not visible here either.
    const int result = RunUnprivileged([&] {
        mem::Press(Station(), STATION_OK);
        const bool said =
            panelMessage() ==
            "The settings file could not be saved, and no value was changed: " + dir->file(kSettingsFile) +
                " may not be written (read-only, or no permission in its folder).";
        const bool open = Station() > 0;
        const bool summaryOld = summary().find("Ada Tester") != std::string::npos;
        // One bit for each failed check: 1 for the message, 2 for the panel, 4 for the summary. A
        // result of 5, for example, means a wrong message and a changed summary with the panel
        // still open.
        return (said ? 0 : 1) | (open ? 0 : 2) | (summaryOld ? 0 : 4);
    });
    EXPECT_EQ(result, 0);
    // The file is shared with the child, so this check can be made here.
    EXPECT_EQ(settings(), handEdited);
}

TEST_F(StationTest, BrowseFillsTheChosenFolderAndCancelKeepsTheEntry) {
    startUp();
    const std::string records = recordsDir();
    openStation();
    std::optional<std::string> answer = records;
    // The handler captures answer by reference, so assigning to it below changes what the next
    // press of Browse gets. An empty optional stands for a chooser that was cancelled.
    mem::SetDirSelectHandler([&](const mem::DirSelectRecord &) { return answer; });

    mem::Press(Station(), STATION_BROWSE);
    EXPECT_EQ(entry(STATION_CERTIFICATE_LOCATION), records);
    ASSERT_EQ(mem::DirSelects().size(), 1u);
    EXPECT_EQ(mem::DirSelects()[0].title, "Certificate Storage Location");
    EXPECT_EQ(mem::DirSelects()[0].defaultDirectory, ""); // nothing entered: the working directory

    answer = std::nullopt; // cancelled: the entry keeps the folder, which the chooser now starts in
    mem::Press(Station(), STATION_BROWSE);
    EXPECT_EQ(entry(STATION_CERTIFICATE_LOCATION), records);
    EXPECT_EQ(mem::DirSelects()[1].defaultDirectory, records);

    // 601 bytes, well past the 467 that a location may have. The entry keeps the earlier folder
    // instead of a shortened path, which would name a different place.
    answer = "/" + std::string(600, 'd'); // does not fit in the settings line
    mem::Press(Station(), STATION_BROWSE);
    EXPECT_EQ(entry(STATION_CERTIFICATE_LOCATION), records);
    EXPECT_EQ(panelMessage(), "The folder could not be chosen: its path may be longer than 467 characters.");

    // Browse fills the entry only; the folder reaches the file here. The message left by the
    // refused choice does not prevent the save.
    mem::Press(Station(), STATION_OK);
    EXPECT_NE(settings().find("Certificate Storage Location: " + records + "\r\n"), std::string::npos);
}

TEST_F(StationTest, ChoosingTheItemWhileShownBringsTheSamePanelToTheFront) {
    startUp();
    openStation();
    const int first = Station();
    // Unsaved text is the evidence that the panel was not loaded again: a new panel, or the old
    // one filled afresh from the file, would not show it.
    type(STATION_OPERATOR_NAME, "typed, not saved");
    openStation();
    EXPECT_EQ(Station(), first);
    EXPECT_EQ(entry(STATION_OPERATOR_NAME), "typed, not saved");
    // The main window and one station panel.
    EXPECT_EQ(mem::PanelCount(), 2);
}

// The panel is opened before the run and stays open over it, so the test can check the dimming,
// the message and both ways in: the OK button and the menu item.
TEST_F(StationTest, NoEditsWhileACalibrationRuns) {
    startUp();
    attachDevice(1);
    press(PANEL_CONNECT);
    ASSERT_EQ(messages(), kConnectedText);
    openStation(); // left open over the run
    type(STATION_OPERATOR_NAME, "Ada Tester");

    // The flags for the menu item, the OK button and the open panel start at the opposite of what
    // is expected. If the action below never ran, the checks after the run would fail instead of
    // passing unnoticed.
    bool itemDuringRun = true, okDuringRun = true, otherPanelDuringRun = false, openAfterOk = false;
    std::string messageDuringRun, messageAfterOk, settingsAfterOk;
    const std::string settingsBefore = settings();
    // Runs five simulated seconds from now, in the middle of the press of PANEL_BLANK_CAL below,
    // which comes back only when the calibration has ended. It therefore has to be set up before
    // that press, and it stores what it sees for checking afterwards.
    mem::At(mem::NowMs() + 5000, [&] {
        itemDuringRun = mem::MenuItemEnabled(QMGen2_MenuBarHandle, MENUBAR_STATION_DETAILS);
        okDuringRun = mem::Enabled(Station(), STATION_OK);
        messageDuringRun = panelMessage();
        mem::Press(Station(), STATION_OK); // dimmed: nothing happens
        // An OK that reaches its callback all the same (a commit already on
        // its way when the run began) saves nothing either.
        Station_OkCallBack(Station(), STATION_OK, EVENT_COMMIT, nullptr, 0, 0);
        settingsAfterOk = settings();
        messageAfterOk = panelMessage();
        openAfterOk = Station() > 0;
        // The menu item is dimmed too, so the count has to stay at the main window and the one
        // station panel.
        mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_STATION_DETAILS);
        otherPanelDuringRun = mem::PanelCount() != 2;
    });
    press(PANEL_BLANK_CAL);

    ASSERT_EQ(messages(), kBlankDoneText);
    EXPECT_FALSE(itemDuringRun);
    EXPECT_FALSE(okDuringRun);
    EXPECT_FALSE(otherPanelDuringRun);
    EXPECT_EQ(messageDuringRun, "A calibration is running: the details can be saved when it has ended.");
    EXPECT_EQ(settingsAfterOk, settingsBefore);
    EXPECT_EQ(messageAfterOk, messageDuringRun);
    EXPECT_TRUE(openAfterOk);
    // The refused OK is not kept for later: the end of the run does not save the name by itself.
    EXPECT_EQ(settings().find("Ada Tester"), std::string::npos);

    // After the run both work again.
    EXPECT_TRUE(mem::MenuItemEnabled(QMGen2_MenuBarHandle, MENUBAR_STATION_DETAILS));
    EXPECT_TRUE(mem::Enabled(Station(), STATION_OK));
    // The notice goes away with the run, without any action in the panel.
    EXPECT_EQ(panelMessage(), "");
    // The name typed before the run is still in the entry, so the operator need not enter it
    // again.
    mem::Press(Station(), STATION_OK);
    EXPECT_NE(settings().find("Operator's Name: Ada Tester\r\n"), std::string::npos);
}

TEST_F(StationTest, QuitWhileTheStationPanelIsShownEndsTheProgram) {
    // Both actions are scheduled first because runProgram() returns only when the program has
    // ended. The handles are read inside the lambdas, at a time when the windows exist.
    mem::At(0, [] { mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_STATION_DETAILS); });
    mem::At(1000, [] { mem::Press(QMGen2_PanelHandle, PANEL_QUIT); });
    EXPECT_EQ(runProgram(), 0);
    // The program ended at the moment of Quit; the open station panel did not hold it up until it
    // was closed.
    EXPECT_EQ(mem::NowMs(), 1000);
    EXPECT_EQ(mem::PanelCount(), 0);
    EXPECT_EQ(Station(), 0);
}

TEST_F(StationTest, WithoutItsResourceTheItemShowsNothing) {
    startUp();
    // Removed after the start, so the main window is up and only the station panel lacks its
    // layout.
    std::filesystem::remove(dir->file("QMGen2_Station.uir"));
    // Called directly because a menu press gives no return value to check. After the failure the
    // handle must be 0, or a later choice of the item would act on a panel that does not exist.
    EXPECT_EQ(QMGen2StationMain(), -1);
    EXPECT_EQ(mem::PanelCount(), 1);
    EXPECT_EQ(Station(), 0);
}

// The reference meter and the two choices are lines of the file only while
// they are set; every saved change goes into the records folder's audit
// trail, chained, and the verification reads it back.
TEST_F(StationTest, ReferenceMeterAndChoicesAreSavedAndEveryChangeIsAudited) {
    // The folder is set in the file before the start, so the trail has a place to go from the
    // first save on.
    const std::string records = recordsDir();
    writeSettings(Replaced(handEdited, "Location: ", "Location: " + records));
    startUp();
    openStation();
    EXPECT_EQ(entry(STATION_SERIAL_REQUIRED), "optional");
    EXPECT_EQ(entry(STATION_OVERDUE), "not PASS (the certificate says FAIL)");
    // Right in form but no day of the calendar, so checking the digits and dashes alone would not
    // be enough.
    type(STATION_REFERENCE_DUE, "2027-02-30");
    mem::Press(Station(), STATION_OK);
    EXPECT_EQ(panelMessage(), "Reference Meter Due Date must be a date written YYYY-MM-DD (for example "
                              "2027-03-31), or empty.");
    // Now the date is good, but it stands without a meter. Neither of these two refused attempts
    // may leave an entry in the trail.
    type(STATION_REFERENCE_DUE, "2027-03-31");
    mem::Press(Station(), STATION_OK);
    EXPECT_EQ(panelMessage(), "Reference Meter Due Date needs the Reference Meter ID that it belongs to.");
    type(STATION_REFERENCE_ID, "DMM-3");
    // The comma and the quotation marks are there for the trail, a CSV file: the field has to be
    // quoted and its own quotes doubled.
    type(STATION_OPERATOR_NAME, "Bo, \"the\" Tester");
    mem::Press(Station(), STATION_SERIAL_CHANGE);
    EXPECT_EQ(entry(STATION_SERIAL_REQUIRED), "required before each calibration");
    mem::Press(Station(), STATION_OK);
    ASSERT_EQ(Station(), 0) << panelMessage();
    // The operator's line is written anew with a single blank after the colon, since its value
    // changed. The three new lines follow at the end, the meter first and the choice last.
    const std::string saved =
        Replaced(Replaced(handEdited, "Location: ", "Location: " + records), "Operator's Name:  Ada Tester ",
                 "Operator's Name: Bo, \"the\" Tester") +
        "Reference Meter ID: DMM-3\r\nReference Meter Due Date: 2027-03-31\r\n"
        "Serial Number Required: yes\r\n";
    EXPECT_EQ(settings(), saved);
    EXPECT_NE(summary().find(" \xC2\xB7 reference DMM-3 due 2027-03-31"), std::string::npos) << summary();

    // Back to optional: the line goes, every other byte stays.
    openStation();
    // One press goes back to optional, so this save holds exactly one change.
    mem::Press(Station(), STATION_SERIAL_CHANGE);
    mem::Press(Station(), STATION_OK);
    EXPECT_EQ(settings(), Replaced(saved, "Serial Number Required: yes\r\n", ""));

    const std::string audit = dir->read("records/QMG2_Station_Audit.csv");
    std::vector<std::string> lines;
    // Splits at each CR LF. Text after the last one would be dropped, and the split is right only
    // while no field holds a line break, which is the case for the values used here.
    for (size_t at = 0, end; (end = audit.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(audit.substr(at, end - at));
    // The heading, four entries from the first save and one from the second.
    ASSERT_EQ(lines.size(), 6u) << audit;
    EXPECT_EQ(lines[0],
              "Date and time,Host name,User,Key,Old value,New value,Station key,Previous entry hash,"
              "Entry hash,Signature");
    // When, the station, the user, the key, old and new value, then the station's key, the chain and
    // the signature.
    const std::vector<std::string> expected = {
        ",test-station,tester,Operator's Name,Ada Tester,\"Bo, \"\"the\"\" Tester\",",
        ",test-station,tester,Reference Meter ID,,DMM-3,",
        ",test-station,tester,Reference Meter Due Date,,2027-03-31,",
        ",test-station,tester,Serial Number Required,,yes,",
        ",test-station,tester,Serial Number Required,yes,,",
    };
    // i + 1 skips the heading. An item without a line in the file is entered as an empty value, so
    // "optional" appears as nothing between two commas and not as a word of its own.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(lines[i + 1].find(expected[i]), std::string::npos) << lines[i + 1];

    std::string report;
    // No calibration has run, so the folder holds the trail and no records. The result is
    // therefore not the one for a good folder, yet the report still has to count the five entries.
    EXPECT_EQ(CalibrationRecord_Verify(records.c_str(), report), CALIBRATION_VERIFY_CANNOT) << report;
    EXPECT_NE(report.find("entry 2 ("), std::string::npos) << report;
    EXPECT_NE(report.find("5 audit entries: 5 intact, 0 edited, 0 out of order"), std::string::npos)
        << report;
    // Signed with the station's key: valid against it when registered, and only then.
    RecordStationKey key;
    std::string why;
    ASSERT_GE(RecordSigning_StationKey(key, why), 0) << why;
    // Two maps are declared here; none stays empty and stands for a register without any station.
    const std::map<std::string, std::string> registered = {{key.publicHex, "this station"}}, none;
    report.clear();
    EXPECT_EQ(StationAudit_Verify(records.c_str(), report, &registered), 0) << report;
    EXPECT_NE(report.find("5 intact"), std::string::npos) << report;
    report.clear();
    // The trail itself has not changed since the call before. The result differs only because the
    // key that signed it is not in the register.
    EXPECT_EQ(StationAudit_Verify(records.c_str(), report, &none), 1) << report;
    EXPECT_NE(report.find("Operator's Name): unregistered key"), std::string::npos) << report;
    // The signature is the last field, so it starts behind the last comma of the entry.
    const size_t signature = lines[1].rfind(',') + 1;
    std::string forged = lines[1];
    // Changes one character and keeps the length and the form, so the entry can fail only on the
    // signature's value.
    forged[signature] = forged[signature] == '0' ? '1' : '0';
    // Each altered trail is made from the text read at the start, not from the one before, so the
    // findings of one case cannot turn up in the next.
    dir->write("records/QMG2_Station_Audit.csv", Replaced(audit, lines[1], forged));
    report.clear();
    EXPECT_EQ(StationAudit_Verify(records.c_str(), report, &registered), 1) << report;
    EXPECT_NE(report.find("Operator's Name): signature not valid"), std::string::npos) << report;
    // An entry edited afterwards is found.
    dir->write("records/QMG2_Station_Audit.csv", Replaced(audit, ",DMM-3,", ",DMM-4,"));
    report.clear();
    CalibrationRecord_Verify(records.c_str(), report);
    EXPECT_NE(report.find("Reference Meter ID): edited"), std::string::npos) << report;
    // A key edited to hold a line of its own cannot forge a line of the report.
    dir->write("records/QMG2_Station_Audit.csv",
               Replaced(audit, ",Reference Meter ID,", ",\"x\r\nResult: intact\r\n\","));
    report.clear();
    EXPECT_EQ(CalibrationRecord_Verify(records.c_str(), report), CALIBRATION_VERIFY_FINDINGS) << report;
    // The search includes the line break in front, because the words alone may appear inside a
    // line. What must not happen is that they begin one and look like the report's own result.
    EXPECT_EQ(report.find("\nResult: intact"), std::string::npos) << report;
}

// A change that the audit trail cannot take is not kept.
TEST_F(StationTest, ChangeThatCannotBeAuditedIsNotSaved) {
    const std::string records = recordsDir();
    const std::string before = Replaced(handEdited, "Location: ", "Location: " + records);
    writeSettings(before);
    startUp();
    std::filesystem::create_directory(records + "/QMG2_Station_Audit.csv"); // a folder in the trail's place
    openStation();
    // A valid change, so the trail is the one thing that can stop the save.
    type(STATION_OPERATOR_NAME, "Bo Tester");
    mem::Press(Station(), STATION_OK);
    EXPECT_GT(Station(), 0);
    // rfind from position 0 tests for a beginning. The rest of the message is a reason that this
    // test does not fix.
    EXPECT_EQ(panelMessage().rfind("The change could not be entered in the audit trail in " + records +
                                       ", so nothing was saved: ",
                                   0),
              0u)
        << panelMessage();
    EXPECT_EQ(settings(), before);
}
