// QMGen2TestInfo.h - the test information file: the program's settings,
// one numbered item per line of "QMGEN2_Test_Info.txt" in the working
// directory, read and saved one item at a time.
//
// File: 8-bit text, CR LF line ends, each item as "<key>: <value>". Every
// call finds the file anew (in the working directory of that moment),
// creates it with the default content when it is missing or empty, reads it
// whole and, for a save, writes it whole back. The write replaces the file
// in one step, so a crash never leaves it half-written.
//
// Default content (193 bytes):
//   "QMG2 Test Information\r\n\r\n"
//   "Com Port: 0\r\n"  "Baud Rate: 9600\r\n"  "Operator's Name: \r\n"
//   "Certificate Storage Location: \r\n"  "Product's Name: \r\n"
//   "Part Number: \r\n"  "Blank Current (mA): 4.0\r\n"
//   "Solution Current (mA): 14.9\r\n"
//
// A file larger than the format holds (ten lines of at most 499 characters
// and CR LF: 5010 bytes) is treated like one that cannot be opened for
// reading, by both operations, and is never changed.
//
// Numbers are read and written in the "C" notation (a decimal point)
// whatever locale the program runs in. Not reentrant: user-interface thread
// only.
#pragma once

// Item numbers. Kinds: int (0, 1), text (2 to 5), current (6, 7): a current
// is exchanged in thousandths of a mA and stored in mA.
inline constexpr int QMGEN2_TEST_INFO_COM_PORT = 0;
inline constexpr int QMGEN2_TEST_INFO_BAUD_RATE = 1;
inline constexpr int QMGEN2_TEST_INFO_OPERATOR_NAME = 2;
inline constexpr int QMGEN2_TEST_INFO_CERTIFICATE_LOCATION = 3;
inline constexpr int QMGEN2_TEST_INFO_PRODUCT_NAME = 4;
inline constexpr int QMGEN2_TEST_INFO_PART_NUMBER = 5;
inline constexpr int QMGEN2_TEST_INFO_BLANK_CURRENT = 6;
inline constexpr int QMGEN2_TEST_INFO_SOLUTION_CURRENT = 7;
inline constexpr int QMGEN2_TEST_INFO_ITEM_COUNT = 8;

// A line of the file as the module copies it: 499 characters and the NUL.
// No text value is longer; every user of one sizes its buffers by this.
inline constexpr int QMGEN2_TEST_INFO_LINE_SIZE = 500;

// Reads one item: the first occurrence of its key ("Com Port: ", ...,
// "Solution Current (mA): ") anywhere in the file, up to the end of that
// line; a NUL byte in the file ends what is searched.
//
// Returns 1 on success:
// - int item: *intValue = the number after the key. A value that is not a
//   number gives 0; one beyond the range of int is clamped to INT_MIN/INT_MAX.
// - current item: *intValue = mA in single precision x 1000, truncated
//   toward zero ("14.9" gives 14899, "4.0" gives 4000). Not a number
//   (including "nan") gives 0; beyond the range of int (including "inf")
//   clamps to INT_MIN/INT_MAX.
// - text item: *textValue = the text after the key up to the line end (at
//   most 482, 469, 483, 486 characters for items 2 to 5, trailing spaces
//   kept). The text is the module's: do not free or change it; it stays valid
//   until the next read of the same item.
// The pointer that the item does not use may be null and is not touched; a
// null pointer that it does use is not written either.
//
// Returns -1 on failure:
// - the file is missing and cannot be created, or is empty and cannot be
//   found after its re-creation, or memory is short: outputs untouched;
// - the file cannot be opened for reading or is larger than 5010 bytes, the
//   item is not 0 to 7, or its key
//   is not in the file: *intValue = -1 and *textValue = null (each where
//   not null).
// An item out of range is tested after the file has been ensured, so it too
// creates a missing file.
int QMGEN2_Test_Info_GetItemValue(int item, int *intValue, const char **textValue);

// Saves one item. int items write "%d" of intValue, current items
// intValue / 1000 in single precision with six decimals (14900 gives
// "14.900000"), text items textValue (null counts as ""; a text that would
// make the line longer than 499 characters is cut so the line still ends in
// CR LF). The other argument is ignored.
//
// The first line that holds the item's key without its space ("Com Port:")
// is replaced whole; every line before it is written again with CR LF (and
// at most 499 characters; a pair of line-end characters counts as one line
// end); everything after it up to the end of the file (or a NUL byte) is kept
// byte for byte. When the key is nowhere in the file, the new line is
// appended to the content, after a CR LF that ends a last line without one.
// When the key stands only past the first 499 characters of its line, every
// line is written again (cut) and the new line goes at the end.
//
// Every save keeps one convention: it returns 1 when the file holds the
// saved value afterwards (written, or held already), and -1 when it does not;
// the file is then exactly as it was. The module itself shows nothing;
// QMGEN2_Test_Info_LastSave tells a caller that has a place to say it why
// the last save failed. A save that would take the file past the 5010 bytes
// that the format holds is refused (the file could not be read again, and
// every setting would be lost at the next start). Returns -1 as well when
// the file cannot be ensured or read (or is larger than 5010 bytes), cannot
// be written, memory is short, or the item is not 0 to 7.
int QMGEN2_Test_Info_SaveItemValue(int item, int intValue, const char *textValue);

// One item's new value, for a save of several at once.
struct QMGen2TestInfoChange {
    int item;
    int intValue;
    const char *textValue;
};

// Saves `count` items in one replacement of the file: each change as
// QMGEN2_Test_Info_SaveItemValue makes it, applied in order, and then all of
// them or none. Results as above.
int QMGEN2_Test_Info_SaveItemValues(const QMGen2TestInfoChange *changes, int count);

// Why the last save returned -1 (QMGEN2_TEST_INFO_SAVE_OK after a success).
inline constexpr int QMGEN2_TEST_INFO_SAVE_OK = 0;
inline constexpr int QMGEN2_TEST_INFO_SAVE_FILE = 1;      // the file could not be had, read or written:
                                                          // FileFailureText() says which file and why
inline constexpr int QMGEN2_TEST_INFO_SAVE_TOO_LARGE = 2; // it would pass the 5010 bytes: see below
inline constexpr int QMGEN2_TEST_INFO_SAVE_NOT_SAVED = 3; // no such item, memory short, or the file is
                                                          // already larger than the format holds
// Ten lines of 499 characters and CR LF: the most the format holds.
inline constexpr long long QMGEN2_TEST_INFO_MAX_FILE_SIZE = 10 * (QMGEN2_TEST_INFO_LINE_SIZE - 1 + 2);
static_assert(QMGEN2_TEST_INFO_MAX_FILE_SIZE == 5010);
struct QMGen2TestInfoSaveResult {
    int reason = QMGEN2_TEST_INFO_SAVE_OK;
    long long bytesLeft = 0;   // TOO_LARGE: what the file could still grow by
    long long bytesNeeded = 0; // TOO_LARGE: what the save would have made it grow by
};
QMGen2TestInfoSaveResult QMGEN2_Test_Info_LastSave(void);

// Text item 2 to 5 without its surrounding spaces and tabs, as every user
// of these items takes it, copied into `to` (at most size - 1 bytes, always
// NUL-terminated when size > 0). Returns 1, or -1 with `to` emptied when
// the item cannot be read (as QMGEN2_Test_Info_GetItemValue, which it
// calls: a missing file is created) or is not a text item.
int QMGEN2_Test_Info_GetTrimmedText(int item, char *to, int size);

// The key that a save of item 0 to 7 searches ("Com Port:", the reading key
// without its space); nullptr for any other number. A text value that holds
// one of these keys would be found in place of that item's own line.
const char *QMGEN2_Test_Info_SaveKey(int item);

// The longest text (in bytes) that a save of text item 2 to 5 writes and a
// read gives back whole: its line of at most 499 characters less the key
// and CR LF (480, 467, 481, 484). 0 for other items.
int QMGEN2_Test_Info_TextValueMax(int item);

// The station's lines that are no numbered item: the two operations above
// do not reach them (an item number of 8 or more is refused there). Each is
// in the file only while its value is not empty, so that a station that
// uses none of them keeps the default file byte for byte.
inline constexpr int QMGEN2_TEST_INFO_LINE_APPROACH = 0;        // "Approach: quick", or no line
inline constexpr int QMGEN2_TEST_INFO_LINE_SERIAL_REQUIRED = 1; // "Serial Number Required: yes", or no line
inline constexpr int QMGEN2_TEST_INFO_LINE_REFERENCE_ID = 2;    // "Reference Meter ID: <text>"
inline constexpr int QMGEN2_TEST_INFO_LINE_REFERENCE_DUE = 3;   // "Reference Meter Due Date: YYYY-MM-DD"
inline constexpr int QMGEN2_TEST_INFO_LINE_OVERDUE_ALLOWED =
    4; // "Overdue Reference Allowed: yes", or no line
inline constexpr int QMGEN2_TEST_INFO_LINE_COUNT = 5;
inline constexpr char QMGEN2_TEST_INFO_YES[] = "yes"; // the value of a line that switches something on

// The value of station line `line` (the first line with its key) without
// its surrounding spaces and tabs, into `to` (at most size - 1 bytes, always
// NUL-terminated when size > 0). Returns 1; 0 with `to` emptied when the
// file has no such line, is missing (never created here) or cannot be read;
// -1 for a bad argument.
int QMGEN2_Test_Info_GetLineText(int line, char *to, int size);

// The key that a save of station line `line` searches ("Reference Meter
// ID:"); nullptr for any other number. No text value may hold it.
const char *QMGEN2_Test_Info_LineKey(int line);

// The longest value (in bytes) that station line `line` holds whole; 0 for
// any other number.
int QMGEN2_Test_Info_LineValueMax(int line);

// Saves numbered items (0 to 7) and station lines (QMGEN2_TEST_INFO_ITEM_COUNT
// + QMGEN2_TEST_INFO_LINE_*) in one replacement of the file, all or none, as
// QMGEN2_Test_Info_SaveItemValues does; a station line with an empty (or
// null) value is taken out of the file, every other byte kept. Results as
// above.
int QMGEN2_Test_Info_SaveStationValues(const QMGen2TestInfoChange *changes, int count);

// The station's approach to the solution calibration. The file holds the
// line "Approach: quick" only while the quick approach is chosen; a file
// without it (the default) means the approach as specified. The line is not
// a numbered item: the two operations above do not reach it.
inline constexpr char QMGEN2_TEST_INFO_APPROACH_KEY[] = "Approach:"; // no text value may hold it

// 1 when the file holds the line "Approach: quick" (the first line with the
// key; spaces and tabs around the value ignored), else 0: no such line,
// another value, no file (never created here) or one that cannot be read.
int QMGEN2_Test_Info_GetApproachQuick(void);

// quick 1: writes "Approach: quick", replacing the first line with the key or
// appended as items are, by the rules of a save (refused when it would take
// the file past its 5010 bytes). quick 0: takes the first line with the key
// out of the file, every other byte kept; nothing is written when there is
// none (a missing file stays missing). Returns 1, or -1 with the file as it
// was and the reason in QMGEN2_Test_Info_LastSave.
int QMGEN2_Test_Info_SaveApproachQuick(int quick);

// Rebuilds the file's path from the current working directory; called
// first by both operations above. When the working directory cannot be
// read, the path is empty and every file access fails.
void QMGEN2_Test_Info_SetupFileName(void);

// 1 when the settings file exists in the working directory and is not
// empty, else 0. Unlike the two operations it never creates the file.
int QMGEN2_Test_Info_FileExists(void);
