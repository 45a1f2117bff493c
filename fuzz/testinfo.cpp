// Fuzz target: the settings module on an arbitrary settings file. The input
// is the file; every item is read, then one item (chosen by the first byte)
// is saved, and the saved file is compared with a model of the save written
// here from the file format alone.
#include "FuzzScratch.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

const char *const kName = "QMGEN2_Test_Info.txt";
// Ten lines of 499 characters and CR LF: larger files are not read.
const size_t kMaxFileSize = 5010;
const char *const saveKeys[] = {
    "Com Port:",       "Baud Rate:",   "Operator's Name:",    "Certificate Storage Location:",
    "Product's Name:", "Part Number:", "Blank Current (mA):", "Solution Current (mA):"};

void require(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

std::string ReadFile() {
    std::ifstream in(kName, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const uint8_t *data, size_t size) {
    std::ofstream out(kName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The line a save writes: "<key> <value>\r\n", at most 499 characters.
std::string NewLine(int item, int intValue, const std::string &text) {
    char value[64];
    if (item == 0 || item == 1)
        std::snprintf(value, sizeof value, "%d", intValue);
    else if (item == 6 || item == 7)
        std::snprintf(value, sizeof value, "%f", static_cast<double>(static_cast<float>(intValue) / 1000.0f));
    std::string line =
        std::string(saveKeys[item]) + " " + (item >= 2 && item <= 5 ? text : std::string(value));
    if (line.size() > 497)
        line.resize(497);
    return line + "\r\n";
}

// What the file must hold after saving `newLine` under `key` into `file`;
// `tail` receives the part after the replaced line that must survive as is.
std::string ModelSave(const std::string &file, const std::string &key, const std::string &newLine,
                      std::string &tail) {
    const std::string text = file.substr(0, file.find('\0'));
    tail.clear();
    if (text.find(key) == std::string::npos) // on a line of its own
        return text + (text.empty() || IsLineEnd(text.back()) ? "" : "\r\n") + newLine;
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && !IsLineEnd(text[end]))
            end++;
        const std::string copy = text.substr(pos, std::min<size_t>(end - pos, 499));
        size_t next = end;
        if (next < text.size()) { // any pair of line-end characters is one line end
            next++;
            if (next < text.size() && IsLineEnd(text[next]))
                next++;
        }
        pos = next;
        if (copy.find(key) != std::string::npos) {
            tail = text.substr(pos);
            return out + newLine + tail;
        }
        out += copy + "\r\n";
    }
    return out + newLine; // the key stood only past a line's first 499 characters
}

} // namespace

// Works in a directory of its own, in memory where the system has one:
// every save flushes the file to its disk.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzzscratch::Enter(argc, argv, "qmg2-fuzz-testinfo");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzscratch::UseScratch();
    WriteFile(data, size);

    for (int item = 0; item < 8; item++) {
        int value = 0;
        const char *text = nullptr;
        int result = QMGEN2_Test_Info_GetItemValue(item, &value, &text);
        require(result == 1 || result == -1, "read result");
        require(size <= kMaxFileSize || result == -1, "larger file unreadable");
        if (result == 1 && item >= 2 && item <= 5) {
            require(text != nullptr && std::strlen(text) <= 486, "text value bounded");
            require(std::strpbrk(text, "\r\n") == nullptr, "text value is one line");
        }
    }
    const std::string before = ReadFile();
    require(size == 0 ? before.size() == 193 : before.size() == size, "reads leave the file");

    const int item = size > 0 ? data[0] % 10 - 1 : 0; // -1 to 8
    int intValue = 0;
    if (size >= 5)
        std::memcpy(&intValue, data + 1, sizeof intValue);
    const size_t textLength = size > 1 ? std::min<size_t>(size - 1, data[1] * 4u) : 0;
    const std::string text(reinterpret_cast<const char *>(data) + (size > 1 ? 1 : 0), textLength);

    int result = QMGEN2_Test_Info_SaveItemValue(item, intValue, text.c_str());
    const std::string after = ReadFile();
    if (item < 0 || item > 7 || size > kMaxFileSize) {
        require(result == -1 && after == before, "out-of-range item or larger file leaves the file");
        return 0;
    }
    std::string tail;
    const std::string expected =
        ModelSave(before, saveKeys[item], NewLine(item, intValue, text.c_str()), tail);
    if (expected.size() > kMaxFileSize) {
        require(result == -1 && after == before, "a save past the bound is refused and leaves the file");
        return 0;
    }
    require(result == 1, "save result");
    require(after.size() >= tail.size() && after.compare(after.size() - tail.size(), tail.size(), tail) == 0,
            "bytes after the item's line kept");
    require(after == expected, "saved file as modelled");
    require(after.size() <= 2 * before.size() + 502, "saved file bounded");
    return 0;
}
