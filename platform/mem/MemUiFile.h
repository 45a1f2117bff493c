// MemUiFile.h - reads a panel resource (Qt Designer .ui XML) for the
// in-memory platform (internal to platform/mem).
//
// What is read: the top-level <widget> and its "ctrlId" (the resource ID);
// every widget below it that has a "ctrlId" property (a control), with its
// class, "callback", "text" or "plainText", "enabled", and the LED and timer
// properties "value", "onColor", "offColor" and "interval"; every QMenuBar
// with its "ctrlId" and the QMenu widgets inside it that have one; every
// <action> that has a "ctrlId" (a menu item), with its "callback". Widgets
// inside a QMenuBar are never panel controls: menu IDs may repeat control IDs.
//
// Property values: <number>, <bool>, <string> (entities decoded, UTF-8),
// colours as <color><red>..<green>..<blue>..</color>, <number>0xRRGGBB as a
// decimal, or <string>"#RRGGBB" / "0xRRGGBB".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace memuifile {

struct ControlDesc {
    std::string className;
    std::string name;
    int id = 0;
    std::string callback; // empty: none
    std::optional<std::string> text;
    bool enabled = true;
    std::optional<int> value;
    std::optional<int> onColor;
    std::optional<int> offColor;
    std::optional<int> intervalMs;
};

struct ItemDesc {
    std::string name;
    int id = 0;
    std::string callback; // empty: none (a submenu)
};

struct MenuBarDesc {
    std::optional<int> id;
    std::vector<ItemDesc> menus; // QMenu widgets with a ctrlId
};

struct UiFile {
    std::optional<int> topLevelId;
    std::vector<ControlDesc> controls; // in file order
    std::vector<MenuBarDesc> menuBars;
    std::vector<ItemDesc> actions; // <action>s with a ctrlId, in file order
};

// Reads `fileName` (relative to the working directory). Returns 1 and fills
// `out`, or -1 when the file cannot be read or is not well-formed XML with a
// <ui> root.
int Read(const std::string &fileName, UiFile &out);

// The same from text already in memory.
int Parse(const std::string &xml, UiFile &out);

} // namespace memuifile
