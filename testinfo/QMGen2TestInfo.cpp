// QMGen2TestInfo.cpp - the test information file module.
//
// Invariants: the line buffer and the four text value buffers always hold a
// NUL-terminated text of at most 499 characters. The file content is read
// into a zero-filled buffer 10 bytes longer than the file, so it is always a
// NUL-terminated text (a NUL byte in the file ends it). The per-call buffers
// are freed by their owners on every path. Nothing else lives between calls.

#include "testinfo/QMGen2TestInfo.h"

#include "platform/files.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace {

constexpr std::size_t kLineSize = QMGEN2_TEST_INFO_LINE_SIZE;
// The most the format holds: a title line, an empty line and the eight item
// lines, each at most 499 characters and a line end of two. Past that no key
// can stand where the file's layout puts it, so a larger file is refused like
// an unreadable one (and left as it is) rather than read into memory whole.
constexpr long long kMaxFileSize = QMGEN2_TEST_INFO_MAX_FILE_SIZE;
constexpr const char *kFileName = "QMGEN2_Test_Info.txt";

enum class Kind { Int, Text, Current };

struct Item {
    const char *readKey;    // searched by a read; the value follows it
    const char *saveKey;    // searched by a save: the key without its space
    const char *saveFormat; // the line a save writes; "%s" takes the value's text
    Kind kind;
    char *textValue; // text items: the buffer that a read hands out
};

char operatorName[kLineSize];
char certificateLocation[kLineSize];
char productName[kLineSize];
char partNumber[kLineSize];
// The station's lines that are no numbered item, by QMGEN2_TEST_INFO_LINE_*.
char lineValues[QMGEN2_TEST_INFO_LINE_COUNT][kLineSize];

// Indexed by item number.
const Item items[] = {
    {"Com Port: ", "Com Port:", "Com Port: %s\r\n", Kind::Int, nullptr},
    {"Baud Rate: ", "Baud Rate:", "Baud Rate: %s\r\n", Kind::Int, nullptr},
    {"Operator's Name: ", "Operator's Name:", "Operator's Name: %s\r\n", Kind::Text, operatorName},
    {"Certificate Storage Location: ", "Certificate Storage Location:",
     "Certificate Storage Location: %s\r\n", Kind::Text, certificateLocation},
    {"Product's Name: ", "Product's Name:", "Product's Name: %s\r\n", Kind::Text, productName},
    {"Part Number: ", "Part Number:", "Part Number: %s\r\n", Kind::Text, partNumber},
    {"Blank Current (mA): ", "Blank Current (mA):", "Blank Current (mA): %s\r\n", Kind::Current, nullptr},
    {"Solution Current (mA): ", "Solution Current (mA):", "Solution Current (mA): %s\r\n", Kind::Current,
     nullptr},
    // Not numbered items: each line is there only while its value is not
    // empty, so that a station that uses none of them keeps the default file.
    {"Approach: ", QMGEN2_TEST_INFO_APPROACH_KEY, "Approach: %s\r\n", Kind::Text,
     lineValues[QMGEN2_TEST_INFO_LINE_APPROACH]},
    {"Serial Number Required: ", "Serial Number Required:", "Serial Number Required: %s\r\n", Kind::Text,
     lineValues[QMGEN2_TEST_INFO_LINE_SERIAL_REQUIRED]},
    {"Reference Meter ID: ", "Reference Meter ID:", "Reference Meter ID: %s\r\n", Kind::Text,
     lineValues[QMGEN2_TEST_INFO_LINE_REFERENCE_ID]},
    {"Reference Meter Due Date: ", "Reference Meter Due Date:", "Reference Meter Due Date: %s\r\n",
     Kind::Text, lineValues[QMGEN2_TEST_INFO_LINE_REFERENCE_DUE]},
    {"Overdue Reference Allowed: ", "Overdue Reference Allowed:", "Overdue Reference Allowed: %s\r\n",
     Kind::Text, lineValues[QMGEN2_TEST_INFO_LINE_OVERDUE_ALLOWED]},
};
constexpr int kItemCount = QMGEN2_TEST_INFO_ITEM_COUNT; // the numbered items
constexpr int kApproachItem = kItemCount + QMGEN2_TEST_INFO_LINE_APPROACH;
constexpr int kTableSize = static_cast<int>(sizeof items / sizeof items[0]);
static_assert(kTableSize == kItemCount + QMGEN2_TEST_INFO_LINE_COUNT);
constexpr char kApproachQuick[] = "quick";

// Written one by one, in this order, when the file is missing or empty.
const char *const defaultTexts[] = {
    "QMG2 Test Information\r\n\r\n",
    "Com Port: 0\r\n",
    "Baud Rate: 9600\r\n",
    "Operator's Name: \r\n",
    "Certificate Storage Location: \r\n",
    "Product's Name: \r\n",
    "Part Number: \r\n",
    "Blank Current (mA): 4.0\r\n",
    "Solution Current (mA): 14.9\r\n",
};

std::string testInfoFileName; // empty when the working directory is unknown
char testInfoLineBuf[kLineSize];

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// A zero-filled heap buffer of one call, freed with it.
struct CallBuffer {
    char *data = nullptr;
    ~CallBuffer() { std::free(data); }
    bool Allocate(long long bytes) {
        if (bytes <= 0 || static_cast<unsigned long long>(bytes) > PTRDIFF_MAX)
            return false;
        data = static_cast<char *>(std::calloc(static_cast<std::size_t>(bytes), 1));
        return data != nullptr;
    }
};

// The rebuilt content: a NUL-terminated text that grows as needed (a long
// new line in a short file does not fit in twice the file's size).
struct Output {
    char *data = nullptr;
    std::size_t length = 0;
    std::size_t capacity = 0;
    Output() = default;
    Output(const Output &) = delete;
    Output &operator=(Output &&other) noexcept {
        std::swap(data, other.data);
        std::swap(length, other.length);
        std::swap(capacity, other.capacity);
        return *this;
    }
    ~Output() { std::free(data); }

    bool Reserve(std::size_t bytes) {
        if (bytes <= capacity)
            return true;
        char *grown = static_cast<char *>(std::realloc(data, bytes));
        if (grown == nullptr)
            return false;
        std::memset(grown + capacity, 0, bytes - capacity);
        data = grown;
        capacity = bytes;
        return true;
    }
    bool Append(const char *text) {
        std::size_t n = std::strlen(text);
        if (n >= PTRDIFF_MAX - length)
            return false;
        std::size_t needed = length + n + 1;
        if (needed > capacity && !Reserve(needed > capacity * 2 ? needed : capacity * 2))
            return false;
        std::memcpy(data + length, text, n + 1);
        length += n;
        return true;
    }
};

// "%d" in the C locale, with the range of int made safe: no digits give 0,
// a number beyond int's range is clamped.
int ScanInt(const char *text) {
    while (IsSpace(*text))
        text++;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        text++;
    long long magnitude = 0;
    for (; IsDigit(*text, false); text++)
        if (magnitude <= static_cast<long long>(INT_MAX) + 1)
            magnitude = magnitude * 10 + (*text - '0');
    if (negative)
        return magnitude > static_cast<long long>(INT_MAX) ? INT_MIN : static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

// For a number in [begin, end) that lies beyond float's range: whether it is
// huge (at least 1) rather than tiny. Decides by the place of the first
// non-zero digit and the exponent (decimal "e", or binary "p" for hex).
bool IsHuge(const char *p, const char *end, bool hex) {
    long long order = 0, place = 0;
    bool seen = false;
    for (; p < end && IsDigit(*p, hex); p++)
        if (seen || *p != '0') {
            order = seen ? order + 1 : 0;
            seen = true;
        }
    if (p < end && *p == '.')
        for (p++; p < end && IsDigit(*p, hex); p++) {
            place--;
            if (!seen && *p != '0') {
                order = place;
                seen = true;
            }
        }
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
        p++;
        bool negative = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-'))
            p++;
        for (; p < end && IsDigit(*p, false); p++)
            if (exponent < 1000000)
                exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    return seen && (hex ? 4 * order : order) + exponent >= 0;
}

// "%f" in the C locale (white space, sign, decimal or hex digits, exponent,
// "inf", "nan"), whatever locale the program runs in. False when no number
// starts here. Beyond float's range: infinity or zero, with its sign.
bool ScanFloat(const char *text, float &value) {
    while (IsSpace(*text))
        text++;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        text++;
    if (*text == '+' || *text == '-')
        return false;
    const char *end = text + std::strlen(text);
    float v = 0.0f;
    // "0x" counts only before a hex digit; otherwise the number is the "0".
    bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
               (IsDigit(text[2], true) || (text[2] == '.' && IsDigit(text[3], true)));
    const char *digits = hex ? text + 2 : text;
    std::from_chars_result r =
        std::from_chars(digits, end, v, hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ptr == digits)
        return false;
    if (r.ec == std::errc::result_out_of_range)
        v = IsHuge(digits, r.ptr, hex) ? INFINITY : 0.0f;
    value = negative ? -v : v;
    return true;
}

// mA to thousandths, truncated toward zero. The product is exact in double,
// so a float just below 14.9 gives 14899. NaN gives 0; beyond int's range
// clamps.
int Thousandths(float mA) {
    if (std::isnan(mA))
        return 0;
    double scaled = static_cast<double>(mA) * 1000.0;
    if (scaled >= 2147483648.0)
        return INT_MAX;
    if (scaled <= -2147483649.0)
        return INT_MIN;
    return static_cast<int>(scaled);
}

// The item's new line, at most 499 characters: a text too long for it is cut
// so that the line still ends in CR LF.
void FormatLine(const Item &item, int intValue, const char *textValue, char (&line)[kLineSize]) {
    char number[64] = {};
    const char *value = number;
    if (item.kind == Kind::Text) {
        value = textValue != nullptr ? textValue : "";
    } else if (item.kind == Kind::Int) {
        std::to_chars(number, number + sizeof number - 1, intValue);
    } else {
        float mA = static_cast<float>(intValue) / 1000.0f;
        std::to_chars(number, number + sizeof number - 1, static_cast<double>(mA), std::chars_format::fixed,
                      6);
    }
    int needed = std::snprintf(line, sizeof line, item.saveFormat, value);
    if (needed >= static_cast<int>(sizeof line)) {
        line[sizeof line - 3] = '\r';
        line[sizeof line - 2] = '\n';
    }
}

// Sets the outputs of a failed read (where their pointers are not null).
int FailRead(int *intValue, const char **textValue) {
    if (intValue != nullptr)
        *intValue = -1;
    if (textValue != nullptr)
        *textValue = nullptr;
    return -1;
}

// Writes the default content when the file is missing or empty: 1, also when
// it cannot be opened for writing (then nothing is written); -1 without
// touching a file that has content.
int QMGEN2_Test_Info_CreateDefaultFile(void) {
    long long size = 0;
    if (FileExists(testInfoFileName.c_str(), &size) == 1 && size != 0)
        return -1;
    int handle = CVI_OpenFile(testInfoFileName.c_str(), VAL_WRITE_TRUNCATE);
    if (handle < 0)
        return 1;
    char scratch[kLineSize];
    for (const char *text : defaultTexts) {
        std::snprintf(scratch, sizeof scratch, "%s", text);
        CVI_WriteFile(handle, scratch, static_cast<long long>(std::strlen(scratch)));
    }
    CVI_CloseFile(handle);
    return 1;
}

// The line at `position` (up to a CR, LF or NUL, at most 499 characters) in
// the line buffer; null at the end of the text. An empty line gives "".
char *QMGEN2_Test_Info_CopyLine(const char *position) {
    if (position == nullptr || *position == '\0')
        return nullptr;
    std::memset(testInfoLineBuf, 0, sizeof testInfoLineBuf);
    for (std::size_t n = 0; n < kLineSize - 1 && position[n] != '\0' && !IsLineEnd(position[n]); n++)
        testInfoLineBuf[n] = position[n];
    return testInfoLineBuf;
}

// The start of the line after the one at `position`; any pair of line-end
// characters counts as one line end. Null at the end of the text.
const char *QMGEN2_Test_Info_NextLine(const char *position) {
    if (position == nullptr || *position == '\0')
        return nullptr;
    while (*position != '\0' && !IsLineEnd(*position))
        position++;
    if (IsLineEnd(*position)) {
        position++;
        if (IsLineEnd(*position))
            position++;
    }
    return position;
}

// Finds the file, creating it when missing or empty: 1 with its size, or -1.
int EnsureFile(long long &size) {
    const char *path = testInfoFileName.c_str();
    if (FileExists(path, &size) != 1) {
        QMGEN2_Test_Info_CreateDefaultFile();
        if (FileExists(path, &size) != 1)
            return -1;
    }
    if (size == 0) {
        QMGEN2_Test_Info_CreateDefaultFile();
        if (FileExists(path, &size) != 1)
            return -1;
    }
    return 1;
}

// Reads the whole file into `content` (file size + 10 zero bytes).
// 1, or -1 when the memory or the file is not to be had (reported by
// `openFailed` for the latter, and for a file larger than the format holds).
int ReadContent(long long size, CallBuffer &content, bool &openFailed) {
    openFailed = size > kMaxFileSize;
    if (openFailed || !content.Allocate(size + 10))
        return -1;
    int handle = CVI_OpenFile(testInfoFileName.c_str(), VAL_READ_ONLY);
    if (handle < 0) {
        openFailed = true;
        return -1;
    }
    CVI_ReadFile(handle, content.data, size);
    CVI_CloseFile(handle);
    return 1;
}

// The content with `entry`'s line saved (as QMGEN2_Test_Info_SaveItemValue
// describes) into `output`; false when memory is short.
bool BuildSave(const char *content, const Item &entry, int intValue, const char *textValue, Output &output) {
    char newLine[kLineSize];
    FormatLine(entry, intValue, textValue, newLine);
    const char *cursor = content;
    if (std::strstr(content, entry.saveKey) == nullptr) {
        // Appended on a line of its own: joined to a last line without a
        // line end, a later save of that line's item would replace both.
        const std::size_t length = std::strlen(content);
        const bool unended = length > 0 && !IsLineEnd(content[length - 1]);
        return output.Append(content) && (!unended || output.Append("\r\n")) && output.Append(newLine);
    }
    // Lines before the item's are written again from their copies; the
    // first line holding the key is replaced; the rest stays as it is.
    bool built = true;
    bool replaced = false;
    for (const char *line = QMGEN2_Test_Info_CopyLine(cursor); built && !replaced && line != nullptr;
         line = QMGEN2_Test_Info_CopyLine(cursor)) {
        replaced = std::strstr(line, entry.saveKey) != nullptr;
        built = replaced ? output.Append(newLine) : output.Append(line) && output.Append("\r\n");
        cursor = QMGEN2_Test_Info_NextLine(cursor);
    }
    built = built && (cursor == nullptr || output.Append(cursor));
    // The key stood only beyond the 499 characters that a line's copy
    // holds: the copies have cut it off, so the item goes at the end
    // rather than being lost.
    if (!replaced)
        built = built && output.Append(newLine);
    return built;
}

// The content without the first line that holds `key` (every other byte
// kept) into `output`; the content as it is when no line holds it. False
// when memory is short.
bool BuildRemoval(const char *content, const char *key, Output &output) {
    const char *found = std::strstr(content, key);
    if (found == nullptr)
        return output.Append(content);
    const char *begin = found;
    while (begin > content && !IsLineEnd(begin[-1]))
        --begin;
    const std::string before(content, static_cast<size_t>(begin - content));
    return output.Append(before.c_str()) && output.Append(QMGEN2_Test_Info_NextLine(found));
}

QMGen2TestInfoSaveResult lastSave;

int FailSave(int reason) {
    lastSave.reason = reason;
    return -1;
}

// The content a save works on: 1, or -1 with the reason kept (the file when
// it cannot be opened; not saved when memory is short or the file is larger
// than the format holds).
int ReadForSave(long long size, CallBuffer &content) {
    bool openFailed = false;
    if (ReadContent(size, content, openFailed) == 1)
        return 1;
    return FailSave(openFailed && size <= kMaxFileSize ? QMGEN2_TEST_INFO_SAVE_FILE
                                                       : QMGEN2_TEST_INFO_SAVE_NOT_SAVED);
}

// `value` without the spaces and tabs around it into `to` (`size` bytes, cut there).
void CopyTrimmed(const char *value, char *to, int size) {
    const char *begin = value + std::strspn(value, " \t");
    size_t length = std::strlen(begin);
    while (length > 0 && (begin[length - 1] == ' ' || begin[length - 1] == '\t'))
        --length;
    std::snprintf(to, static_cast<size_t>(size), "%.*s", static_cast<int>(length), begin);
}

} // namespace

void QMGEN2_Test_Info_SetupFileName(void) {
    std::string dir;
    if (GetDir(dir) < 0) {
        testInfoFileName.clear();
        return;
    }
    testInfoFileName = dir + PathSeparator() + kFileName;
}

int QMGEN2_Test_Info_FileExists(void) {
    QMGEN2_Test_Info_SetupFileName();
    long long size = 0;
    return !testInfoFileName.empty() && FileExists(testInfoFileName.c_str(), &size) == 1 && size > 0 ? 1 : 0;
}

// The two operations on any item of the table; `itemLimit` bounds the
// numbers accepted.
static int GetItem(int item, int itemLimit, int *intValue, const char **textValue) {
    QMGEN2_Test_Info_SetupFileName();
    long long size = 0;
    if (EnsureFile(size) != 1)
        return -1;
    CallBuffer content;
    bool openFailed = false;
    if (ReadContent(size, content, openFailed) != 1)
        return openFailed ? FailRead(intValue, textValue) : -1;
    if (item < 0 || item >= itemLimit)
        return FailRead(intValue, textValue);

    const Item &entry = items[item];
    const char *found = std::strstr(content.data, entry.readKey);
    if (found == nullptr)
        return FailRead(intValue, textValue);
    const char *value = QMGEN2_Test_Info_CopyLine(found) + std::strlen(entry.readKey);

    if (entry.kind == Kind::Text) {
        std::snprintf(entry.textValue, kLineSize, "%s", value);
        entry.textValue[std::strcspn(entry.textValue, "\r\n")] = '\0';
        if (textValue != nullptr)
            *textValue = entry.textValue;
    } else if (intValue != nullptr) {
        float mA = 0.0f;
        if (entry.kind == Kind::Int)
            *intValue = ScanInt(value);
        else
            *intValue = ScanFloat(value, mA) ? Thousandths(mA) : 0;
    }
    return 1;
}

int QMGEN2_Test_Info_SaveItemValue(int item, int intValue, const char *textValue) {
    const QMGen2TestInfoChange change = {item, intValue, textValue};
    return QMGEN2_Test_Info_SaveItemValues(&change, 1);
}

// Replaces the file with `output` (built from `content`, `size` bytes),
// unless it holds those bytes already.
static int ReplaceContent(const Output &output, const CallBuffer &content, long long size) {
    // A file past the format's bound could never be read again: every
    // setting would be lost at the next start.
    if (static_cast<long long>(output.length) > kMaxFileSize) {
        lastSave.bytesLeft = kMaxFileSize - size > 0 ? kMaxFileSize - size : 0;
        lastSave.bytesNeeded = static_cast<long long>(output.length) - size;
        return FailSave(QMGEN2_TEST_INFO_SAVE_TOO_LARGE);
    }
    // The same bytes again (a Connect on the saved port, the same current):
    // the file already holds them, and rewriting it costs two disk syncs.
    if (output.length == static_cast<std::size_t>(size) &&
        std::memcmp(output.data, content.data, output.length) == 0)
        return 1;
    int handle = CVI_OpenFile(testInfoFileName.c_str(), VAL_WRITE_TRUNCATE);
    if (handle < 0)
        return FailSave(QMGEN2_TEST_INFO_SAVE_FILE);
    CVI_WriteFile(handle, output.data, static_cast<long long>(output.length));
    if (CVI_CloseFile(handle) != 0)
        return FailSave(QMGEN2_TEST_INFO_SAVE_FILE);
    return 1;
}

// The changes of items below `itemLimit` of the table, together.
static int SaveChanges(const QMGen2TestInfoChange *changes, int count, int itemLimit) {
    lastSave = QMGen2TestInfoSaveResult{};
    QMGEN2_Test_Info_SetupFileName();
    long long size = 0;
    if (EnsureFile(size) != 1)
        return FailSave(QMGEN2_TEST_INFO_SAVE_FILE);
    CallBuffer content;
    if (ReadForSave(size, content) != 1)
        return -1;
    if (changes == nullptr || count < 1)
        return FailSave(QMGEN2_TEST_INFO_SAVE_NOT_SAVED);
    for (int i = 0; i < count; i++)
        if (changes[i].item < 0 || changes[i].item >= itemLimit)
            return FailSave(QMGEN2_TEST_INFO_SAVE_NOT_SAVED);

    // Each change applies to the content that the one before it built. A
    // station line without a value is taken out of the file instead.
    Output output;
    const char *current = content.data;
    for (int i = 0; i < count; i++) {
        Output next;
        const Item &entry = items[changes[i].item];
        const bool remove = changes[i].item >= kItemCount &&
                            (changes[i].textValue == nullptr || changes[i].textValue[0] == '\0');
        if (!next.Reserve(std::strlen(current) * 2 + 1) ||
            !(remove ? BuildRemoval(current, entry.saveKey, next)
                     : BuildSave(current, entry, changes[i].intValue, changes[i].textValue, next)))
            return FailSave(QMGEN2_TEST_INFO_SAVE_NOT_SAVED); // out of memory: the file stays as it is
        output = std::move(next);
        current = output.data;
    }
    return ReplaceContent(output, content, size);
}

QMGen2TestInfoSaveResult QMGEN2_Test_Info_LastSave(void) {
    return lastSave;
}

int QMGEN2_Test_Info_SaveItemValues(const QMGen2TestInfoChange *changes, int count) {
    return SaveChanges(changes, count, kItemCount);
}

int QMGEN2_Test_Info_GetItemValue(int item, int *intValue, const char **textValue) {
    return GetItem(item, kItemCount, intValue, textValue);
}

int QMGEN2_Test_Info_GetApproachQuick(void) {
    if (QMGEN2_Test_Info_FileExists() != 1)
        return 0;
    const char *value = nullptr;
    if (GetItem(kApproachItem, kTableSize, nullptr, &value) != 1 || value == nullptr)
        return 0;
    const char *begin = value + std::strspn(value, " \t");
    const size_t length = std::strlen(kApproachQuick);
    return std::strncmp(begin, kApproachQuick, length) == 0 &&
                   begin[length + std::strspn(begin + length, " \t")] == '\0'
               ? 1
               : 0;
}

int QMGEN2_Test_Info_SaveApproachQuick(int quick) {
    if (quick == 1) {
        const QMGen2TestInfoChange change = {kApproachItem, 0, kApproachQuick};
        return SaveChanges(&change, 1, kTableSize);
    }
    // As specified: the file goes back to holding no approach at all. The
    // line of the first key is taken out whole; every other byte stays.
    lastSave = QMGen2TestInfoSaveResult{};
    if (QMGEN2_Test_Info_FileExists() != 1)
        return 1; // a missing file stays missing
    const QMGen2TestInfoChange change = {kApproachItem, 0, ""};
    return SaveChanges(&change, 1, kTableSize);
}

int QMGEN2_Test_Info_GetLineText(int line, char *to, int size) {
    if (to == nullptr || size < 1)
        return -1;
    to[0] = '\0';
    if (line < 0 || line >= QMGEN2_TEST_INFO_LINE_COUNT)
        return -1;
    if (QMGEN2_Test_Info_FileExists() != 1)
        return 0;
    const char *value = nullptr;
    if (GetItem(kItemCount + line, kTableSize, nullptr, &value) != 1 || value == nullptr)
        return 0;
    CopyTrimmed(value, to, size);
    return 1;
}

int QMGEN2_Test_Info_SaveStationValues(const QMGen2TestInfoChange *changes, int count) {
    return SaveChanges(changes, count, kTableSize);
}

const char *QMGEN2_Test_Info_LineKey(int line) {
    return line >= 0 && line < QMGEN2_TEST_INFO_LINE_COUNT ? items[kItemCount + line].saveKey : nullptr;
}

int QMGEN2_Test_Info_LineValueMax(int line) {
    if (line < 0 || line >= QMGEN2_TEST_INFO_LINE_COUNT)
        return 0;
    return static_cast<int>(kLineSize - 1 - std::strlen(items[kItemCount + line].readKey) -
                            std::strlen("\r\n"));
}

const char *QMGEN2_Test_Info_SaveKey(int item) {
    return item >= 0 && item < kItemCount ? items[item].saveKey : nullptr;
}

int QMGEN2_Test_Info_TextValueMax(int item) {
    if (item < 0 || item >= kItemCount || items[item].kind != Kind::Text)
        return 0;
    return static_cast<int>(kLineSize - 1 - std::strlen(items[item].readKey) - std::strlen("\r\n"));
}

int QMGEN2_Test_Info_GetTrimmedText(int item, char *to, int size) {
    if (to == nullptr || size < 1)
        return -1;
    to[0] = '\0';
    const char *value = nullptr;
    if (QMGEN2_Test_Info_TextValueMax(item) == 0 ||
        QMGEN2_Test_Info_GetItemValue(item, nullptr, &value) != 1 || value == nullptr)
        return -1;
    CopyTrimmed(value, to, size);
    return 1;
}
