// ui.h - panels, controls, menu bars, the event loop and popups.
//
// Our stand-in for the toolkit the program was written against. The logic
// above the platform layer talks to the user interface only through these
// functions; platform/qt implements them on Qt Widgets, platform/mem on an
// in-memory model with a virtual clock for the scenario tests.
//
// Results follow the toolkit convention: a negative value is a failure,
// 0 or more is success (handles are always above 0). Callers ignore the
// results except where they say otherwise. A call that fails changes
// nothing. What each call accepts is decided for both toolkits in
// platform/panel/UiRules.h.
//
// Panels are identified by handles (int > 0) handed out by LoadPanel;
// controls by the IDs that the resource file gives them (the "ctrlId"
// property of each widget). Resource files are Qt Designer XML, loaded from
// the working directory by their bare file name.
#pragma once

// Event codes passed to control callbacks.
inline constexpr int EVENT_COMMIT = 1;      // button pressed; Enter pressed in a string entry (its
                                            // text is then selected whole, so that the next typing
                                            // or scan replaces it)
inline constexpr int EVENT_VAL_CHANGED = 2; // the operator changed a string entry's text
inline constexpr int EVENT_TIMER_TICK = 15; // timer control fired
inline constexpr int EVENT_LIST_OPENS = 30; // a list control's list is about to drop down

// Panel attributes.
inline constexpr int ATTR_CLOSE_CTRL = 592; // control whose callback the window's close box runs
inline constexpr int ATTR_TITLE = 700;      // text: the window's title (SetPanelAttribute with a text)

// Menu item attributes.
inline constexpr int ATTR_DIMMED = 1; // value 1: the item is dimmed (cannot be chosen); 0: enabled

// Control attributes.
inline constexpr int ATTR_ON_COLOR = 920;  // LED colour while its value is 1 (0xRRGGBB)
inline constexpr int ATTR_OFF_COLOR = 921; // LED colour while its value is 0 (0xRRGGBB)

// Colours, 0xRRGGBB.
inline constexpr int VAL_RED = 0xFF0000;
inline constexpr int VAL_GREEN = 0x00FF00;
inline constexpr int VAL_WHITE = 0xFFFFFF;

// Input modes for SetInputMode.
inline constexpr int INPUT_DIMMED = 0; // the control receives no input and no events
inline constexpr int INPUT_ENABLED = 1;

// A control callback: returns 0. `event` is EVENT_COMMIT, EVENT_VAL_CHANGED or
// EVENT_TIMER_TICK.
using CtrlCallbackPtr = int (*)(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2);
// A menu item callback.
using MenuCallbackPtr = void (*)(int menuBar, int menuItem, void *callbackData, int panel);

// One entry of the program's callback table: the name that resource files use
// and the function it stands for. Exactly one of the two pointers is set.
struct UiCallbackEntry {
    const char *name;
    CtrlCallbackPtr control;
    MenuCallbackPtr menu;
};

// Makes the program's callbacks findable by name. Call once before the first
// LoadPanel; the table must outlive every panel. A resource that names a
// callback the table lacks fails to load.
void SetUiCallbackTable(const UiCallbackEntry *table, int count);

// Loads panel `resourceId` (the top-level widget whose "ctrlId" is that ID)
// from `fileName` in the working directory. `parent` 0: a top-level panel;
// a panel's handle: a dialog of that panel (its own window, kept above it,
// and discarded with it).
// Returns the panel handle (> 0), or a negative value when the file is
// missing or unreadable, the panel is not in it, or a callback name in it is
// unknown. The panel is hidden until DisplayPanel.
int LoadPanel(int parent, const char *fileName, int resourceId);

// Binds the menu bar `resourceId` of `fileName` to `panel` and shows it.
// The menu bar is part of the panel's resource: `fileName` must be the file
// the panel was loaded from, and a panel binds one menu bar. Its items are
// the actions that the bar and its menus show. Returns the menu bar handle
// (> 0) or a negative value; the panel then has no working menu.
int LoadMenuBar(int panel, const char *fileName, int resourceId);

// ATTR_DIMMED of one menu item of `menuBar` (its ctrlId). Returns 0, or a
// negative value for an unknown menu bar or item, another attribute or a
// value other than 0 and 1.
int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value);

int DisplayPanel(int panel); // shows the panel and brings it to the front
int DiscardPanel(int panel); // destroys the panel and its menu bar; the handle becomes invalid

// ATTR_CLOSE_CTRL: value is a control ID of the panel; the close box then
// runs that control's callback with EVENT_COMMIT (only while the control is
// enabled). The window itself never closes from the close box.
int SetPanelAttribute(int panel, int attribute, int value);
// ATTR_TITLE: the window's title becomes `text` (UTF-8). Returns 0, or a
// negative value for an unknown panel, another attribute or no text.
int SetPanelAttribute(int panel, int attribute, const char *text);

// The window's place and size, kept for the next start in `fileName` (in
// the working directory; a text file of the toolkit's own) under `key`.
// Restore before DisplayPanel: the panel takes what was saved, moved onto a
// screen that exists now; with nothing saved it keeps the resource's size
// and the window system places it. Both return 0, or a negative value for
// an unknown panel or a file that cannot be read or written (the panel
// then keeps its place).
int RestorePanelGeometry(int panel, const char *fileName, const char *key);
int SavePanelGeometry(int panel, const char *fileName, const char *key);

// LED: 0 off, any other value on. List: the item with `value` becomes the
// chosen one (a negative result when it has none; nothing changes). Other
// kinds ignore the numeric form (and return 0).
int SetCtrlVal(int panel, int control, int value);
// Text box: the text is appended. String entry and text: the text replaces
// the content. `text` is UTF-8, NUL-terminated; CR LF and CR line ends are
// kept as LF. Other kinds show no text: a negative value.
int SetCtrlVal(int panel, int control, const char *text);

// String entry, text box or text: copies its text (UTF-8) into `buffer`, at
// most bufferSize - 1 bytes, never cutting a character in two, always
// NUL-terminated. Returns 0, or a negative value (buffer untouched) when the
// control is unknown or holds no text, or bufferSize < 1.
int GetCtrlVal(int panel, int control, char *buffer, int bufferSize);

// LED: ATTR_ON_COLOR / ATTR_OFF_COLOR with a 0xRRGGBB colour; takes effect
// at once. A value outside 0 .. 0xFFFFFF is no colour: a negative value.
int SetCtrlAttribute(int panel, int control, int attribute, int value);

// List control: *value gets the chosen item's value. Returns 0, or a
// negative value when the control is no list or has no items.
int GetCtrlVal(int panel, int control, int *value);

// List control: removes every item.
int ClearListCtrl(int panel, int control);
// List control: inserts an item showing `label` (UTF-8) with `value` before
// item `index` (-1: at the end). The chosen item stays chosen; the first
// item of an empty list becomes the chosen one.
int InsertListItem(int panel, int control, int index, const char *label, int value);

// INPUT_DIMMED or INPUT_ENABLED.
int SetInputMode(int panel, int control, int mode);

// Text box: deletes `count` lines from `firstLine` (count -1: to the end).
int DeleteTextBoxLines(int panel, int control, int firstLine, int count);

// Chart: the readings of one calibration run against their step number,
// with a target line and a shaded acceptance band. Each PlotChartItem call
// sends one item; the chart shows them from the next event processing on.
inline constexpr int CHART_CLEAR = 0;      // forget every point, the target and the band
inline constexpr int CHART_TARGET = 1;     // value: the target line; replaces an earlier one
inline constexpr int CHART_BAND_LOWER = 2; // value: the band's lower edge; replaces an earlier one
inline constexpr int CHART_BAND_UPPER = 3; // value: its upper edge (shaded once both edges are set)
inline constexpr int CHART_POINT = 4;      // value: the next reading, at the next step number
                                           // (0, 1, 2, ...); label: the command before it

// Chart control: sends item `kind` (CHART_*) with `value` (reading counts)
// and, for CHART_POINT, `label` ("DDP=20"; nullptr or "" for none; the text
// is copied). CHART_CLEAR ignores value and label. Returns 0, or a negative
// value when the control is not a chart, the kind is unknown or the value is
// not a finite number (nothing changes then).
int PlotChartItem(int panel, int control, int kind, double value, const char *label);

// Puts `text` (UTF-8) on the system's clipboard, as the operator's copy
// does. Returns 0, or a negative value when there is no clipboard or no text.
int ClipboardPutText(const char *text);

// Modal box with one button; returns when the operator has closed it. The
// event loop (timer ticks included) keeps running meanwhile. Texts as for
// SetCtrlVal; nullptr shows as empty.
int MessagePopup(const char *title, const char *message);

// Modal folder chooser: the operator picks an existing directory. It opens
// in `defaultDirectory` (nullptr or "": the working directory). Returns 1
// with the chosen directory's absolute path (the platform's separators)
// in `path`, NUL-terminated; 0 when the operator cancelled (`path`
// untouched); a negative value when no chooser can be shown, an argument is
// bad or the path does not fit in pathSize - 1 bytes (`path` untouched).
// The event loop (timer ticks included) keeps running meanwhile.
int DirSelectPopup(const char *defaultDirectory, const char *title, char *path, int pathSize);

// Runs every callback that is pending now (timer ticks, serial data,
// clicks) and returns without waiting.
int ProcessSystemEvents(void);

// Sleeps until at least one event arrives, runs the pending callbacks and
// returns. For waits that have nothing to do before the next event; the one-
// second timer guarantees it returns at least once a tick.
int WaitForSystemEvents(void);

// Runs callbacks until QuitUserInterface ends this level. Calls nest; each
// QuitUserInterface ends the innermost running one. Returns the code given
// to QuitUserInterface.
int RunUserInterface(void);
int QuitUserInterface(int returnCode);
