// PanelVocabulary.h - what a panel resource (Qt Designer XML, resources/*.uir)
// may say, listed once for both toolkits: the widget classes and what each
// is to the program, the properties the platform reads, and the values it
// takes where a resource says nothing.
//
// One reader reads every resource by it (PanelFile.h); platform/qt builds
// exactly these classes from what it reads (PanelReader) and knows its
// controls by them (UiQt); platform/mem gives its controls the same kinds
// (MemUi). A class or property added here is added to both;
// tests/platform_panel checks that they read every control of resources/
// alike.
#pragma once

#include "platform/ui.h"

#include <string_view>

namespace panelvocab {

// What a control is to the program, that is, which calls of platform/ui.h
// act on it and which event its callback gets.
enum class ControlKind {
    CommandButton, // its callback gets EVENT_COMMIT when it is pressed
    Led,           // SetCtrlVal 0/1, ATTR_ON_COLOR / ATTR_OFF_COLOR
    TextBox,       // SetCtrlVal appends, DeleteTextBoxLines
    StringEntry, // SetCtrlVal replaces, GetCtrlVal; its callback gets EVENT_VAL_CHANGED as the operator edits
    Text,        // SetCtrlVal replaces
    Timer,       // its callback gets EVENT_TIMER_TICK every "interval" ms
    Chart,       // PlotChartItem
    Ring,        // a list of items (label, value), one of them chosen: ClearListCtrl, InsertListItem, and
                 // GetCtrlVal / SetCtrlVal with the chosen item's value; its callback gets EVENT_LIST_OPENS
                 // before the list drops down and EVENT_COMMIT when the operator chose an item
    None,        // a window, frame, group or menu: no control calls
};

struct WidgetClass {
    std::string_view name; // the resource's class="..."
    ControlKind kind;
};

// Every widget class a panel may hold. Qt's own classes, Designer's "Line"
// (a sunken frame) and our LED, chart and timer controls.
inline constexpr WidgetClass kWidgetClasses[] = {
    {"QMainWindow", ControlKind::None},
    {"QWidget", ControlKind::None},
    {"QMenuBar", ControlKind::None},
    {"QMenu", ControlKind::None},
    {"QGroupBox", ControlKind::None},
    {"QLabel", ControlKind::Text},
    {"QLineEdit", ControlKind::StringEntry},
    {"QPushButton", ControlKind::CommandButton},
    {"QPlainTextEdit", ControlKind::TextBox},
    {"Line", ControlKind::None},
    {"QmLed", ControlKind::Led},
    {"QmChart", ControlKind::Chart},
    {"QmTimer", ControlKind::Timer},
    {"QmRing", ControlKind::Ring},
};

// The entry of `className`, or nullptr for a class that no panel may hold.
constexpr const WidgetClass *FindWidgetClass(std::string_view className) {
    for (const WidgetClass &c : kWidgetClasses)
        if (c.name == className)
            return &c;
    return nullptr;
}

// The kind of a widget of `className`; None for every other class.
constexpr ControlKind KindOfClass(std::string_view className) {
    const WidgetClass *c = FindWidgetClass(className);
    return c != nullptr ? c->kind : ControlKind::None;
}

// The event with which the toolkit runs a control's callback of its own
// accord: a command button's EVENT_COMMIT when it is pressed, a string
// entry's EVENT_VAL_CHANGED when the operator changes its text (not when the
// program sets it; Enter pressed in it runs the same callback with
// EVENT_COMMIT, as a barcode scanner ends its code), a list's EVENT_COMMIT
// when the operator chose an item (EVENT_LIST_OPENS comes beside it), a
// timer's EVENT_TIMER_TICK; 0 for the other kinds,
// which nothing presses. (The
// close box runs the close control's callback with EVENT_COMMIT, whatever
// its kind.)
constexpr int CallbackEvent(ControlKind kind) {
    return kind == ControlKind::CommandButton || kind == ControlKind::Ring ? EVENT_COMMIT
           : kind == ControlKind::StringEntry                              ? EVENT_VAL_CHANGED
           : kind == ControlKind::Timer                                    ? EVENT_TIMER_TICK
                                                                           : 0;
}

// Properties (<property name="...">). A widget or <action> with a control
// ID is a control or menu item; the top-level widget's is the panel's
// resource ID.
inline constexpr char kControlId[] = "ctrlId";    // number > 0
inline constexpr char kCallback[] = "callback";   // a name of the program's callback table
inline constexpr char kText[] = "text";           // label, entry, button
inline constexpr char kPlainText[] = "plainText"; // text box
inline constexpr char kEnabled[] = "enabled";     // bool; false: INPUT_DIMMED
inline constexpr char kLedValue[] = "value";      // LED: 0 off, 1 on
inline constexpr char kOnColor[] = "onColor";     // LED colour while on
inline constexpr char kOffColor[] = "offColor";   // LED colour while off
inline constexpr char kInterval[] = "interval";   // timer: milliseconds between ticks
// Command button: a key sequence ("Ctrl+Q") anywhere in its panel's window
// presses it as a click does (nothing while it is dimmed), beside the
// Alt+letter of its text.
inline constexpr char kPressShortcut[] = "pressShortcut";

// The one value type each of these properties has in a resource, as
// Designer writes it (the reader refuses another): <number> for the IDs,
// LED value and interval (a control ID above 0), <string> for callbacks and
// texts, <bool> for enabled, <color> for the LED colours.
struct PropertyForm {
    std::string_view name;
    std::string_view valueElement;
};
inline constexpr PropertyForm kPropertyForms[] = {
    {kControlId, "number"}, {kCallback, "string"}, {kText, "string"},
    {kPlainText, "string"}, {kEnabled, "bool"},    {kLedValue, "number"},
    {kOnColor, "color"},    {kOffColor, "color"},  {kInterval, "number"},
};

// Where a resource says nothing (colours 0xRRGGBB).
inline constexpr int kDefaultOnColor = 0x00FF00;
inline constexpr int kDefaultOffColor = 0x606060;
inline constexpr int kDefaultIntervalMs = 1000;

} // namespace panelvocab
