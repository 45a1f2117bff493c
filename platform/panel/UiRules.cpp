// UiRules.cpp - the argument rules of platform/ui.h (UiRules.h) and the
// program's callback table, which both toolkits share.
#include "platform/panel/UiRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Decides from a control's kind and a call's arguments whether the call may go on and what it
// does, and shapes text on its way into and out of controls. The checks touch no control and keep
// no state, so they can run before anything changes. The callback table below is the one shared
// state: the pointer is kept, not a copy, so the array must outlive every lookup.
const UiCallbackEntry *callbackTable = nullptr;
int callbackCount = 0;

bool HoldsText(uirules::ControlKind kind) {
    using Kind = uirules::ControlKind;
    return kind == Kind::TextBox || kind == Kind::StringEntry || kind == Kind::Text;
}

} // namespace

void SetUiCallbackTable(const UiCallbackEntry *table, int count) {
    callbackTable = table;
    // A null table or a negative count becomes 0 entries, so the loop in FindCallback never reads
    // through a null pointer.
    callbackCount = table != nullptr && count > 0 ? count : 0;
}

namespace uirules {

const UiCallbackEntry *FindCallback(std::string_view name) {
    // Entries without a name are skipped, and of two with the same name the first wins.
    for (int i = 0; i < callbackCount; ++i)
        if (callbackTable[i].name != nullptr && name == callbackTable[i].name)
            return &callbackTable[i];
    return nullptr;
}

bool FileNameGiven(const char *fileName) {
    return fileName != nullptr && *fileName != '\0';
}

bool PanelAttributeValid(int attribute) {
    return attribute == ATTR_CLOSE_CTRL;
}

bool MenuBarAttributeValid(int attribute, int value) {
    return attribute == ATTR_DIMMED && (value == 0 || value == 1);
}

NumberTakes SetNumberOn(ControlKind kind) {
    return kind == ControlKind::Led    ? NumberTakes::LedValue
           : kind == ControlKind::Ring ? NumberTakes::ListChoice
                                       : NumberTakes::Nothing;
}

bool ListCallValid(ControlKind kind, const char *label) {
    return kind == ControlKind::Ring && label != nullptr;
}

TextTakes SetTextOn(ControlKind kind, const char *text) {
    if (text == nullptr || !HoldsText(kind))
        return TextTakes::Refused;
    return kind == ControlKind::TextBox ? TextTakes::Appended : TextTakes::Replaces;
}

bool GetTextValid(ControlKind kind, const char *buffer, int bufferSize) {
    return HoldsText(kind) && buffer != nullptr && bufferSize >= 1;
}

bool CtrlAttributeValid(ControlKind kind, int attribute, int value) {
    return kind == ControlKind::Led && (attribute == ATTR_ON_COLOR || attribute == ATTR_OFF_COLOR) &&
           value >= 0 && value <= 0xFFFFFF;
}

bool InputModeValid(int mode) {
    return mode == INPUT_DIMMED || mode == INPUT_ENABLED;
}

bool DeleteLinesValid(ControlKind kind, int firstLine, int count) {
    return kind == ControlKind::TextBox && firstLine >= 0 && count >= -1;
}

bool ChartItemValid(ControlKind kind, int item, double value) {
    // NaN and infinity are refused for every item but CHART_CLEAR.
    return kind == ControlKind::Chart && item >= CHART_CLEAR && item <= CHART_POINT &&
           (item == CHART_CLEAR || std::isfinite(value));
}

bool PathBufferValid(const char *path, int pathSize) {
    return path != nullptr && pathSize >= 1;
}

std::string ProgramText(const char *text) {
    std::string out;
    if (text == nullptr)
        return out;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p != '\r') {
            out += *p;
            continue;
        }
        out += '\n';
        // CR LF counts as one line end and a lone CR as another: "a\r\nb\rc" becomes "a\nb\nc".
        // After a final CR, p[1] is the terminating NUL.
        if (p[1] == '\n')
            ++p;
    }
    return out;
}

void CopyOut(std::string_view text, char *buffer, int bufferSize) {
    // With bufferSize 0 the cast would turn -1 into a huge size and the limit would be gone.
    size_t n = std::min(text.size(), static_cast<size_t>(bufferSize - 1));
    // "é" (C3 A9) into 2 bytes: n starts at 1, text[1] is A9, so n drops to 0 and the buffer gets
    // "".
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n; // text[n] continues a character: do not split it
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

bool DeleteLines(std::string &text, int firstLine, int count) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    // The piece after the last "\n" counts even when empty, so "a\n" has two lines.
    lines.push_back(text.substr(start));
    if (firstLine < 0 || static_cast<size_t>(firstLine) >= lines.size())
        return false;
    const size_t first = static_cast<size_t>(firstLine);
    // A count past the end is cut: 3 lines, first 1, count 5 gives last 3. Count 0 deletes nothing
    // and still succeeds.
    const size_t last = count < 0 ? lines.size() : std::min(lines.size(), first + static_cast<size_t>(count));
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first),
                lines.begin() + static_cast<std::ptrdiff_t>(last));
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i)
        joined += (i == 0 ? "" : "\n") + lines[i];
    text = std::move(joined);
    return true;
}

} // namespace uirules
