// PanelFile.h - the one reader of panel resources (Qt Designer XML,
// resources/*.uir), on the standard library alone: platform/qt builds its
// widgets from what it reads, platform/mem its controls.
//
// It knows the part of the format that our panels use, as Designer writes
// it. Widget classes: those of the panel vocabulary (PanelVocabulary.h);
// a QMainWindow with its central widget, QMenuBar, QMenu and actions.
// Layouts: QVBoxLayout, QHBoxLayout, QGridLayout, QFormLayout, spacers.
// Property values: number, double, string, bool, cstring, rect, size,
// enum, set, color, font, sizepolicy. The properties of the vocabulary
// have one type each (PanelVocabulary.h). References (the actions and
// menus of <addaction>, buddies, tab stops) must name what the file holds.
//
// Anything else in a file (another element, attribute, class or value
// type, text that is not UTF-8) fails the whole read, with the place and
// the fault: a panel never comes up half-built. What only the toolkit can
// tell (a property that its widget lacks, an enumeration's keys) the
// toolkit checks as it builds, and reports in the same form (FaultAt).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace panelfile {

// Where an element begins in the file: line and column from 1.
struct Position {
    int line = 0;
    int column = 0;
};

// A property's value as the resource writes it.
struct Value {
    enum class Type { Number, Double, String, CString, Bool, Rect, Size, Enum, Set, Color, Font, SizePolicy };
    Type type = Type::String;
    std::string text; // String, CString; Enum and Set: the keys as written
    // String: notr="true" (no text for the operator: a name, a style
    // sheet) and its comment (for translators, the text's disambiguation).
    bool notr = false;
    std::string comment;
    int number = 0;                                // Number; Bool: 1 true, 0 false
    double real = 0;                               // Double
    int x = 0, y = 0, width = 0, height = 0;       // Rect; Size: width and height
    int red = 0, green = 0, blue = 0, alpha = 255; // Color
    struct Font {
        std::optional<std::string> family;
        std::optional<int> pointSize;
        std::optional<bool> bold, italic, underline;
    } font;
    struct SizePolicy {
        std::string horizontal, vertical; // policy keys; "" where not given
        int horizontalStretch = 0, verticalStretch = 0;
    } sizePolicy;
};

// One element of a widget's, layout's, spacer's or action's body, in the
// file's order (the order in which a toolkit makes and sets them).
struct Element {
    enum class Kind { Widget, Layout, Item, Spacer, Action, AddAction, Property };
    Kind kind = Kind::Widget;
    Position at;
    std::string className; // Widget, Layout
    std::string name;      // the name attribute (Widget, Layout, Spacer, Action, AddAction, Property)
    // Layout: its stretch attribute as written ("" for none).
    std::string stretch;
    // Item: its cell and alignment ("" for none), and in body the one
    // widget, layout or spacer it holds.
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    std::string alignment;
    // Property: stdset="0" (a dynamic property) and its value.
    bool dynamic = false;
    Value value;
    std::vector<Element> body;

    // The property `propertyName` of this element, nullptr when it has none.
    const Element *property(std::string_view propertyName) const;
};

struct Document {
    std::string formClass;             // <class>: the context of the form's texts
    Element top;                       // the top-level widget
    std::vector<std::string> tabStops; // widget names, in the file's order
    Position tabStopsAt;
};

// Reads `xml`. True with the document, or false with `fault` ("line L,
// column C: what is wrong") when it is not a panel resource this reader
// knows.
bool Parse(std::string_view xml, Document &out, std::string &fault);

// Reads the file `path`. False with `fault` "" when it cannot be read.
bool Read(const std::string &path, Document &out, std::string &fault);

// The whole text of the file `path`; nullopt when it cannot be read.
std::optional<std::string> ReadText(const std::string &path);

// A fault at a place of the file, in the form that Parse reports.
std::string FaultAt(Position at, std::string_view what);

// ---- what the program knows of a panel ----

// A control: a widget with a control ID outside the menus.
struct ControlDesc {
    std::string className;
    std::string name;
    int id = 0;
    std::string callback;            // trimmed; empty: none
    std::optional<std::string> text; // "text", else "plainText"
    bool enabled = true;
    std::optional<int> value;
    std::optional<int> onColor; // 0xRRGGBB
    std::optional<int> offColor;
    std::optional<int> intervalMs;
};

// A menu item: an action with a control ID that a menu bar shows, in its
// menus or on the bar itself.
struct ItemDesc {
    std::string name;
    int id = 0;
    std::string callback; // trimmed; empty: none
};

struct MenuBarDesc {
    std::optional<int> id;
    std::vector<ItemDesc> items; // in the order the bar shows them
    std::vector<int> menus;      // IDs of its menus that have one
};

struct PanelDesc {
    std::optional<int> id;             // the top-level widget's control ID
    std::vector<ControlDesc> controls; // in the file's order
    std::vector<MenuBarDesc> menuBars; // in the file's order
};

PanelDesc Describe(const Document &document);

} // namespace panelfile
