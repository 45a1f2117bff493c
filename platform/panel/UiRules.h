// UiRules.h - what platform/ui.h promises of its arguments, decided once
// for both toolkits: which calls a control of each kind takes, which values
// are refused, how program text and read-back text are shaped, and the
// program's callback table. platform/qt and platform/mem check every call
// here before they touch a control, so that a call the one refuses the
// other refuses too; tests/platform_panel runs one table of calls against
// both.
//
// Standard library only.
#pragma once

#include "platform/panel/PanelVocabulary.h"
#include "platform/ui.h"

#include <string>
#include <string_view>

namespace uirules {

using panelvocab::ControlKind;

// ---- the callback table (SetUiCallbackTable) ----

// The entry of the table whose name is `name`, nullptr when there is none.
const UiCallbackEntry *FindCallback(std::string_view name);

// ---- the calls, each with what it is given ----
// True when the call may go on; false when it fails (negative result)
// and changes nothing. A control that is not there fails before these.

// LoadPanel and LoadMenuBar: a file name that names something.
bool FileNameGiven(const char *fileName);

// SetPanelAttribute: ATTR_CLOSE_CTRL only.
bool PanelAttributeValid(int attribute);

// SetMenuBarAttribute: ATTR_DIMMED with 0 or 1.
bool MenuBarAttributeValid(int attribute, int value);

// SetCtrlVal with a number: what it does to a control of `kind`.
enum class NumberTakes {
    LedValue,   // an LED: 0 off, anything else on
    ListChoice, // a list: the item with that value becomes the chosen one
    Nothing,    // every other kind ignores the number (the call succeeds)
};
NumberTakes SetNumberOn(ControlKind kind);

// SetCtrlVal with text: what it does to a control of `kind`, Refused for
// the kinds that show no text (and for a null text).
enum class TextTakes { Appended, Replaces, Refused };
TextTakes SetTextOn(ControlKind kind, const char *text);

// GetCtrlVal: a control that holds text, a buffer of at least one byte.
bool GetTextValid(ControlKind kind, const char *buffer, int bufferSize);

// GetCtrlVal with a number, ClearListCtrl and InsertListItem: a list
// control (and, to insert, a label).
bool ListCallValid(ControlKind kind, const char *label = "");

// SetCtrlAttribute: an LED's ATTR_ON_COLOR or ATTR_OFF_COLOR with a colour
// 0x000000..0xFFFFFF. A value outside that range is refused, not masked:
// it is no colour.
bool CtrlAttributeValid(ControlKind kind, int attribute, int value);

// SetInputMode: INPUT_DIMMED or INPUT_ENABLED.
bool InputModeValid(int mode);

// DeleteTextBoxLines: a text box, firstLine >= 0, count >= -1.
bool DeleteLinesValid(ControlKind kind, int firstLine, int count);

// PlotChartItem: a chart, a CHART_* kind, a finite value (CHART_CLEAR
// ignores its value).
bool ChartItemValid(ControlKind kind, int item, double value);

// DirSelectPopup: a buffer of at least one byte.
bool PathBufferValid(const char *path, int pathSize);

// ---- text ----

// Program text as a control holds it: UTF-8 with LF line ends (the program
// writes CR LF and LF alike); nullptr is "".
std::string ProgramText(const char *text);

// Copies `text` (UTF-8) into `buffer`: at most bufferSize - 1 bytes, cut
// only between characters, always NUL-terminated. bufferSize >= 1.
void CopyOut(std::string_view text, char *buffer, int bufferSize);

// Deletes `count` lines from `firstLine` (count -1: to the end) of `text`,
// whose lines are the pieces between "\n"s ("" is one empty line). False,
// text unchanged, when there is no line `firstLine`.
bool DeleteLines(std::string &text, int firstLine, int count);

} // namespace uirules
