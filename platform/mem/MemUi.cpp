// MemUi.cpp - panels, controls, menu bars and popups of the in-memory
// platform: the panel part of platform/ui.h and the operator's side of
// MemPlatform.h.
//
// Invariants: handles (panels and menu bars share one counter) are never
// reused until Reset. A control callback may discard its own panel, so no
// code holds a Panel or Control across a callback; it looks them up again.
// A timer ticks only while it is enabled and has a callback; its next tick
// is queued before the callback runs, owned by its panel, so discarding the
// panel drops it.
#include "MemUi.h"

#include "MemEventLoop.h"
#include "MemPlatform.h"
#include "platform/panel/PanelFile.h"
#include "platform/panel/PanelVocabulary.h"
#include "platform/panel/UiRules.h"
#include "platform/translation.h"
#include "platform/ui.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace {

using Kind = panelvocab::ControlKind;

// Results of LoadPanel / LoadMenuBar, all negative.
constexpr int kErrFile = -1;      // missing, unreadable or no panel resource
constexpr int kErrNotFound = -2;  // no panel / menu bar of that ID
// The load fails as a whole for one unknown name; UnknownCallback puts the name itself on stderr,
// since the number can't carry it.
constexpr int kErrCallback = -3;  // a callback name the table lacks
constexpr int kErrDuplicate = -4; // two controls or items with one ID
constexpr int kErrArgument = -5;  // bad parent or panel handle, no file name
constexpr int kFail = -1;         // other operations

using panelvocab::kDefaultIntervalMs;
using panelvocab::kDefaultOffColor;
using panelvocab::kDefaultOnColor;

// One struct serves all kinds. The LED value and colours matter for a Led, items and chosen for
// lists, intervalMs and tickQueued for a Timer; the rest of the code checks the kind before it
// uses them.
struct Control {
    Kind kind = Kind::None;
    CtrlCallbackPtr callback = nullptr;
    std::string text;
    bool enabled = true;
    // Kept at 0 or 1; any other number is folded to 1 on the way in.
    int ledValue = 0;
    int onColor = kDefaultOnColor;
    int offColor = kDefaultOffColor;
    int intervalMs = kDefaultIntervalMs;
    // True from QueueTick until Tick starts. It keeps a timer to one chain of ticks, because
    // SetInputMode queues a new one only while this is false.
    bool tickQueued = false;
    std::vector<mem::ChartCall> chartCalls;
    std::vector<std::pair<std::string, int>> items; // a list's, label and value
    // An index into items, not an item's value. InsertListItem shifts it when items move and
    // ClearListCtrl sets it back to -1.
    int chosen = -1;                                // the chosen item of a list, -1 when it has none
};

struct Panel {
    // Handle of the parent panel, 0 for a panel without one. DiscardPanel finds the children by
    // this field, as no list of them is kept.
    int parent = 0;
    std::string fileName;
    int resourceId = 0;
    std::map<int, Control> controls;
    bool displayed = false;
    // ID of the control that PressClose commits, 0 for none.
    int closeCtrl = 0;
    int menuBar = 0;
    std::string title; // "" until ATTR_TITLE sets one
};

struct MenuItem {
    MenuCallbackPtr callback = nullptr;
    bool dimmed = false;
};

struct MenuBar {
    // The owner's handle, the counterpart of Panel::menuBar. LoadMenuBar sets both ends and
    // DropMenuBar clears the owner's end.
    int panel = 0;
    std::map<int, MenuItem> items;
};

// A std::map keeps its elements in place when others are added or erased, so a Panel pointer stays
// good until that very panel is erased. It also iterates in handle order, oldest first, which
// FindPanel relies on.
std::map<int, Panel> panels;
std::map<int, MenuBar> menuBars;
// Starts at 1 so that 0 can mean no panel, no parent or no menu bar.
int nextHandle = 1;

std::vector<mem::PopupRecord> popups;
std::string clipboard;
std::function<void(const mem::PopupRecord &)> popupHandler;
std::vector<mem::DirSelectRecord> dirSelects;
std::function<std::optional<std::string>(const mem::DirSelectRecord &)> dirSelectHandler;

Panel *LookUpPanel(int panel) {
    auto it = panels.find(panel);
    return it == panels.end() ? nullptr : &it->second;
}

// Gives null for an unknown panel as well as an unknown control, so callers need a single test.
// The pointer dies with the panel and must not be used after a callback.
Control *LookUpControl(int panel, int control) {
    Panel *p = LookUpPanel(panel);
    if (p == nullptr)
        return nullptr;
    auto it = p->controls.find(control);
    return it == p->controls.end() ? nullptr : &it->second;
}

// Kinds that hold no text of their own. A Ring is among them because TextOf takes its text from
// the chosen item instead.
bool HasText(Kind kind) {
    return kind != Kind::Led && kind != Kind::Timer && kind != Kind::Chart && kind != Kind::Ring;
}

void UnknownCallback(const char *fileName, const char *kind, const std::string &callback) {
    std::fprintf(stderr, "mem platform: %s names %s callback \"%s\", which the callback table lacks\n",
                 fileName, kind, callback.c_str());
}

void Tick(int panel, int control);

// `c` must be the control stored in the panel, not a copy, or tickQueued would be set on the wrong
// object. The lambda captures the two numbers rather than `c`, since the control may be gone when
// the tick is due.
void QueueTick(int panel, int control, Control &c) {
    c.tickQueued = true;
    memloop::Schedule(memloop::Now() + c.intervalMs, panel, [panel, control] { Tick(panel, control); });
}

// Runs one tick and keeps the chain going. With an interval of 250 and a panel loaded at time 0,
// ticks that run on time come at 250, 500 and 750. A missing control ends the chain quietly.
void Tick(int panel, int control) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr)
        return;
    c->tickQueued = false;
    // A timer disabled since the tick was queued ends its chain here. The flag is already false by
    // now, so SetInputMode can start a new chain later.
    if (!c->enabled || c->callback == nullptr)
        return;
    // This comes before the callback because `c` may no longer exist after it, and because a
    // callback that lets time pass must still get its next ticks.
    QueueTick(panel, control, *c);
    CtrlCallbackPtr callback = c->callback;
    callback(panel, control, EVENT_TIMER_TICK, nullptr, 0, 0);
}

// Builds a control from its description; false when its callback is unknown.
bool MakeControl(const char *fileName, const panelfile::ControlDesc &d, Control &c) {
    c.kind = panelvocab::KindOfClass(d.className);
    if (!d.callback.empty()) {
        const UiCallbackEntry *entry = uirules::FindCallback(d.callback);
        // The name must be in the table with a control function; an entry that has only a menu
        // function is refused as well.
        if (entry == nullptr || entry->control == nullptr) {
            UnknownCallback(fileName, "control", d.callback);
            return false;
        }
        c.callback = entry->control;
    }
    c.text = d.text.value_or("");
    c.enabled = d.enabled;
    // Any number but 0 lights the LED: 5 is stored as 1, and a missing value as 0.
    c.ledValue = d.value.value_or(0) != 0 ? 1 : 0;
    c.onColor = d.onColor.value_or(kDefaultOnColor);
    c.offColor = d.offColor.value_or(kDefaultOffColor);
    c.intervalMs = d.intervalMs.value_or(kDefaultIntervalMs);
    if (c.intervalMs < 1)
        c.intervalMs = 1; // an interval of 0 would tick for ever without time passing
    return true;
}

// The menu bar `resourceId` of a panel, as the Qt toolkit finds it: the
// last of the file's menu bars with that ID.
const panelfile::MenuBarDesc *FindMenuBarDesc(const panelfile::PanelDesc &panel, int resourceId) {
    const panelfile::MenuBarDesc *found = nullptr;
    for (const auto &bar : panel.menuBars)
        if (bar.id == resourceId)
            found = &bar;
    // Points into `panel`, so the caller must keep that description alive while it uses the
    // result.
    return found;
}

// Reads `fileName` through the panel resource reader; false (with a line
// that names the fault on stderr, as the Qt toolkit warns) when it cannot
// be read or is no panel resource. Suites and fuzz targets load the same
// few resources thousands of times: a text read lately is not read again.
bool ReadPanel(const char *fileName, panelfile::PanelDesc &out) {
    // The file itself is read on each call; only the parsing is saved. A file changed on disk
    // therefore has a different text and is parsed afresh.
    const std::optional<std::string> text = panelfile::ReadText(fileName);
    if (!text)
        return false;
    // `panel` stays empty for a text that could not be parsed. Such a text is remembered too, so
    // loading it again fails without a second line on stderr.
    struct Read {
        std::string xml;
        std::optional<panelfile::PanelDesc> panel;
    };
    static std::deque<Read> lately;
    const std::string &xml = *text;
    for (const Read &r : lately)
        if (r.xml == xml) {
            if (r.panel)
                out = *r.panel;
            return r.panel.has_value();
        }
    Read read{xml, std::nullopt};
    panelfile::Document document;
    std::string fault;
    if (panelfile::Parse(xml, document, fault))
        read.panel = panelfile::Describe(document);
    else
        std::fprintf(stderr, "mem platform: panel resource %s: %s\n", fileName, fault.c_str());
    // Holds four texts and drops the one that was added first. A hit does not move an entry
    // forward: after A, B, C, D and another A, loading E still drops A.
    if (lately.size() == 4)
        lately.pop_back();
    lately.push_front(read);
    if (read.panel)
        out = *read.panel;
    return read.panel.has_value();
}

// Whether two names of files in the working directory name one file, as
// the Qt toolkit compares them: by their absolute paths.
bool SameFile(const std::string &a, const std::string &b) {
    // The overloads with an error code don't throw. Normalizing makes "./a.ui" and "x/../a.ui"
    // equal to "a.ui"; it works on the path's text alone and follows no links.
    std::error_code ec;
    const std::filesystem::path pa = std::filesystem::absolute(a, ec).lexically_normal();
    const std::filesystem::path pb = std::filesystem::absolute(b, ec).lexically_normal();
    return pa == pb;
}

// Passing 0 is fine and does nothing, as no menu bar has that handle; DiscardPanel relies on this
// for panels without one.
void DropMenuBar(int menuBar) {
    auto it = menuBars.find(menuBar);
    if (it == menuBars.end())
        return;
    // The owner's link is cleared only when it still names this bar, so that no panel is left with
    // the handle of an erased one.
    if (Panel *p = LookUpPanel(it->second.panel); p != nullptr && p->menuBar == menuBar)
        p->menuBar = 0;
    menuBars.erase(it);
}

} // namespace

namespace memui {

// Leaves the event loop alone. Handles begin at 1 again, so a tick still queued from before would
// reach the new panel with the same number; the loop's queue has to be emptied along with this.
void Reset() {
    panels.clear();
    menuBars.clear();
    nextHandle = 1;
    popups.clear();
    clipboard.clear();
    popupHandler = nullptr;
    dirSelects.clear();
    dirSelectHandler = nullptr;
}

} // namespace memui

// ---- platform/ui.h ----

// ---- platform/translation.h: the tests read the texts as the program wrote them ----

void SetUiTextTable(const char *const *, int) {}

// Hands the text back unchanged, with null turned into an empty string.
std::string TranslatedUiText(const char *text) {
    return text != nullptr ? text : "";
}

// Builds the whole panel in a local first and enters it in `panels` only when every control has
// been accepted. A failed load therefore leaves no panel, no queued tick and no used-up handle.
int LoadPanel(int parent, const char *fileName, int resourceId) {
    if (!uirules::FileNameGiven(fileName) || (parent != 0 && LookUpPanel(parent) == nullptr))
        return kErrArgument;
    panelfile::PanelDesc file;
    if (!ReadPanel(fileName, file))
        return kErrFile;
    if (file.id != resourceId)
        return kErrNotFound;
    Panel panel;
    panel.parent = parent;
    panel.fileName = fileName;
    panel.resourceId = resourceId;
    for (const auto &d : file.controls) {
        Control c;
        if (!MakeControl(fileName, d, c))
            return kErrCallback;
        // emplace refuses an ID that is already there, which is how a duplicate shows.
        if (!panel.controls.emplace(d.id, std::move(c)).second)
            return kErrDuplicate;
    }
    int handle = nextHandle++;
    Panel &p = panels.emplace(handle, std::move(panel)).first->second;
    // Timers start only now, because QueueTick needs the panel's handle and the controls at their
    // final place in the map. Loading alone starts them; DisplayPanel is not needed.
    for (auto &[id, c] : p.controls)
        if (c.kind == Kind::Timer && c.enabled && c.callback != nullptr)
            QueueTick(handle, id, c);
    return handle;
}

// Follows the same plan as LoadPanel: everything is checked on a local bar, and the handle is
// taken last. With panel 1 loaded first, its menu bar gets handle 2 and the next panel 3.
int LoadMenuBar(int panel, const char *fileName, int resourceId) {
    Panel *owner = LookUpPanel(panel);
    // The menu bar comes with its panel's resource, once.
    if (!uirules::FileNameGiven(fileName) || owner == nullptr || owner->menuBar != 0 ||
        !SameFile(fileName, owner->fileName))
        return kErrArgument;
    panelfile::PanelDesc file;
    if (!ReadPanel(fileName, file))
        return kErrFile;
    const panelfile::MenuBarDesc *desc = FindMenuBarDesc(file, resourceId);
    if (desc == nullptr)
        return kErrNotFound;
    MenuBar bar;
    bar.panel = panel;
    for (const auto &item : desc->items) {
        MenuItem m;
        if (!item.callback.empty()) {
            // A menu item needs an entry with a menu function. An item without a callback name is
            // kept with a null callback, and PressMenu ignores it.
            const UiCallbackEntry *entry = uirules::FindCallback(item.callback);
            if (entry == nullptr || entry->menu == nullptr) {
                UnknownCallback(fileName, "menu", item.callback);
                return kErrCallback;
            }
            m.callback = entry->menu;
        }
        if (!bar.items.emplace(item.id, m).second)
            return kErrDuplicate;
    }
    int handle = nextHandle++;
    menuBars.emplace(handle, std::move(bar));
    // Closes the link from panel to bar. From here on, a second LoadMenuBar for this panel returns
    // kErrArgument.
    owner->menuBar = handle;
    return handle;
}

int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value) {
    auto bar = menuBars.find(menuBar);
    if (bar == menuBars.end() || !uirules::MenuBarAttributeValid(attribute, value))
        return kFail;
    auto item = bar->second.items.find(menuItem);
    if (item == bar->second.items.end())
        return kFail;
    // Only the value 1 dims the item; another value that passed the check above enables it.
    item->second.dimmed = value == 1;
    return 0;
}

int DisplayPanel(int panel) {
    Panel *p = LookUpPanel(panel);
    if (p == nullptr)
        return kFail;
    p->displayed = true;
    return 0;
}

int DiscardPanel(int panel) {
    Panel *p = LookUpPanel(panel);
    if (p == nullptr)
        return kFail;
    // The handles are gathered first because the recursive call erases from `panels`, which could
    // invalidate the iterator of a loop still running over it.
    std::vector<int> children;
    for (const auto &[handle, other] : panels)
        if (other.parent == panel)
            children.push_back(handle);
    // Children go before their parent, each with its own children, menu bar and events. `p` stays
    // valid meanwhile, since erasing other map elements does not move it.
    for (int child : children)
        DiscardPanel(child);
    DropMenuBar(p->menuBar);
    // Removes the ticks queued for this panel, so the loop does not go on holding events for a
    // handle that no longer exists.
    memloop::DropPanelEvents(panel);
    panels.erase(panel);
    return 0;
}

int SetPanelAttribute(int panel, int attribute, int value) {
    Panel *p = LookUpPanel(panel);
    if (p == nullptr || !uirules::PanelAttributeValid(attribute))
        return kFail;
    // 0 takes the close control away. Any other value must be the ID of a control on this very
    // panel, so closeCtrl never names one that is missing.
    if (value != 0 && p->controls.count(value) == 0)
        return kFail;
    p->closeCtrl = value;
    return 0;
}

// The text overload takes ATTR_TITLE and nothing else. It keeps a copy, so the caller's buffer may
// change afterwards.
int SetPanelAttribute(int panel, int attribute, const char *text) {
    Panel *p = LookUpPanel(panel);
    if (p == nullptr || attribute != ATTR_TITLE || text == nullptr)
        return kFail;
    p->title = text;
    return 0;
}

// Memory has no windows to place: a panel keeps nothing between starts.
int RestorePanelGeometry(int panel, const char *fileName, const char *) {
    // Only the arguments are judged and nothing is read, so 0 does not mean that the file exists.
    return LookUpPanel(panel) != nullptr && fileName != nullptr ? 0 : kFail;
}

int SavePanelGeometry(int panel, const char *fileName, const char *) {
    return LookUpPanel(panel) != nullptr && fileName != nullptr ? 0 : kFail;
}

int SetCtrlVal(int panel, int control, int value) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr)
        return kFail;
    // What a number means depends on the kind: it lights an LED or picks a list item, and the
    // remaining kinds accept it with 0 and keep nothing. The program's own change runs no
    // callback.
    switch (uirules::SetNumberOn(c->kind)) {
    case uirules::NumberTakes::LedValue:
        c->ledValue = value != 0 ? 1 : 0;
        return 0;
    case uirules::NumberTakes::ListChoice:
        // Looks for the item's value, not its index. With items valued 10 and 20, setting 20
        // chooses index 1; an unknown value fails and leaves the choice as it was.
        for (size_t i = 0; i < c->items.size(); i++)
            if (c->items[i].second == value) {
                c->chosen = static_cast<int>(i);
                return 0;
            }
        return kFail;
    default:
        return 0;
    }
}

// Returns the chosen item's value rather than its index. On an empty list it fails and leaves
// *value untouched.
int GetCtrlVal(int panel, int control, int *value) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || value == nullptr || !uirules::ListCallValid(c->kind) || c->chosen < 0)
        return kFail;
    *value = c->items[static_cast<size_t>(c->chosen)].second;
    return 0;
}

int ClearListCtrl(int panel, int control) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || !uirules::ListCallValid(c->kind))
        return kFail;
    c->items.clear();
    c->chosen = -1;
    return 0;
}

int InsertListItem(int panel, int control, int index, const char *label, int value) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || !uirules::ListCallValid(c->kind, label))
        return kFail;
    const int count = static_cast<int>(c->items.size());
    // An index below 0 or past the end means append: in a list of 3, both -1 and 7 become 3.
    const int at = index < 0 || index > count ? count : index;
    c->items.insert(c->items.begin() + at, {label, value});
    // The first item put into an empty list becomes the choice. Later insertions keep the same
    // item chosen: with chosen at 1, an insertion at 0 or 1 moves it to 2, while one at 2 leaves
    // it.
    if (c->chosen < 0)
        c->chosen = 0;
    else if (at <= c->chosen)
        c->chosen++;
    return 0;
}

int SetCtrlVal(int panel, int control, const char *text) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr)
        return kFail;
    // The kind decides whether the text is added to what is there, replaces it or is refused. As
    // with numbers, no callback runs, unlike when the operator types through mem::SetEntryText.
    switch (uirules::SetTextOn(c->kind, text)) {
    case uirules::TextTakes::Appended:
        c->text += uirules::ProgramText(text);
        return 0;
    case uirules::TextTakes::Replaces:
        c->text = uirules::ProgramText(text);
        return 0;
    case uirules::TextTakes::Refused:
        break;
    }
    return kFail;
}

int GetCtrlVal(int panel, int control, char *buffer, int bufferSize) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || !uirules::GetTextValid(c->kind, buffer, bufferSize))
        return kFail;
    uirules::CopyOut(c->text, buffer, bufferSize);
    return 0;
}

// Once past the check, ATTR_ON_COLOR goes to onColor and anything else to offColor. If uirules
// comes to accept a further attribute, it needs its own branch here.
int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || !uirules::CtrlAttributeValid(c->kind, attribute, value))
        return kFail;
    (attribute == ATTR_ON_COLOR ? c->onColor : c->offColor) = value;
    return 0;
}

int SetInputMode(int panel, int control, int mode) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || !uirules::InputModeValid(mode))
        return kFail;
    // Disabling leaves a queued tick in the loop, where Tick later finds the control disabled and
    // stops. While that tick is still queued, enabling adds no second one, or the timer would tick
    // twice per interval: with a tick due at 1000, off at 300 and on at 600 keeps just that one.
    c->enabled = mode == INPUT_ENABLED;
    // An enabled timer starts again, a full interval from now.
    if (c->kind == Kind::Timer && c->enabled && c->callback != nullptr && !c->tickQueued)
        QueueTick(panel, control, *c);
    return 0;
}

int DeleteTextBoxLines(int panel, int control, int firstLine, int count) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || !uirules::DeleteLinesValid(c->kind, firstLine, count) ||
        !uirules::DeleteLines(c->text, firstLine, count))
        return kFail;
    return 0;
}

// Nothing is drawn. An accepted call is logged with the current time, so a test can check both the
// values and when they came.
int PlotChartItem(int panel, int control, int kind, double value, const char *label) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || !uirules::ChartItemValid(c->kind, kind, value))
        return kFail;
    c->chartCalls.push_back({kind, value, uirules::ProgramText(label), memloop::Now()});
    return 0;
}

int ClipboardPutText(const char *text) {
    if (text == nullptr)
        return kFail;
    clipboard = text;
    return 0;
}

int MessagePopup(const char *title, const char *message) {
    mem::PopupRecord record{memloop::Now(), uirules::ProgramText(title), uirules::ProgramText(message)};
    // Recorded before the handler runs, so the handler finds its own popup in mem::Popups(). It is
    // given the local record rather than the stored one, because a further popup raised meanwhile
    // may make the vector move its elements.
    popups.push_back(record);
    // The handler is the operator reading the box; it may let time pass
    // (mem::RunFor), so events run under the popup as under a modal box.
    if (popupHandler) {
        auto handler = popupHandler; // the handler may replace itself
        handler(record);
    }
    return 0;
}

// Returns 1 when a directory was chosen, 0 when none was and a negative number on failure. `path`
// is written only in the first case.
int DirSelectPopup(const char *defaultDirectory, const char *title, char *path, int pathSize) {
    if (!uirules::PathBufferValid(path, pathSize))
        return kFail;
    mem::DirSelectRecord record{memloop::Now(), title != nullptr ? title : "",
                                defaultDirectory != nullptr ? defaultDirectory : ""};
    dirSelects.push_back(record);
    std::optional<std::string> chosen;
    // Without a handler nothing is chosen, which reads as the operator cancelling.
    if (dirSelectHandler) {
        auto handler = dirSelectHandler; // the handler may replace itself
        chosen = handler(record);
    }
    if (!chosen)
        return 0;
    // One byte is kept for the terminator: a buffer of 10 takes a path of at most 9 characters,
    // and a longer one fails rather than being cut.
    if (chosen->size() > static_cast<size_t>(pathSize - 1))
        return kFail;
    std::memcpy(path, chosen->c_str(), chosen->size() + 1);
    return 1;
}

// ---- MemPlatform.h: the operator's side ----

namespace {

// Runs the callback of an enabled control with EVENT_COMMIT.
void Commit(int panel, int control) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || !c->enabled || c->callback == nullptr)
        return;
    // Copied out because `c` may be gone once the callback has run; nothing after the call touches
    // the control.
    CtrlCallbackPtr callback = c->callback;
    callback(panel, control, EVENT_COMMIT, nullptr, 0, 0);
}

} // namespace

namespace mem {

// Does nothing for kinds whose callback waits for another event, such as a timer, and Commit
// ignores a disabled control.
void Press(int panel, int control) {
    Control *c = LookUpControl(panel, control);
    // A string entry is "pressed" by Enter.
    if (c != nullptr && (panelvocab::CallbackEvent(c->kind) == EVENT_COMMIT || c->kind == Kind::StringEntry))
        Commit(panel, control);
}

// Closing a window only commits its close control. The panel stays until the program's callback
// discards it, and a disabled close control makes this do nothing.
void PressClose(int panel) {
    Panel *p = LookUpPanel(panel);
    if (p != nullptr && p->closeCtrl != 0)
        Commit(panel, p->closeCtrl);
}

void PressMenu(int menuBar, int menuItem) {
    auto bar = menuBars.find(menuBar);
    if (bar == menuBars.end())
        return;
    auto item = bar->second.items.find(menuItem);
    if (item == bar->second.items.end() || item->second.callback == nullptr || item->second.dimmed)
        return;
    // The callback may discard the panel and with it this bar, so neither iterator is used after
    // the call; bar->second.panel is read while the arguments are built.
    MenuCallbackPtr callback = item->second.callback;
    callback(menuBar, menuItem, nullptr, bar->second.panel);
}

bool ControlExists(int panel, int control) {
    return LookUpControl(panel, control) != nullptr;
}

// A Ring shows the label of its chosen item. An empty string can also mean that the control is
// missing or holds no text, so a test that needs the difference asks ControlExists.
std::string TextOf(int panel, int control) {
    Control *c = LookUpControl(panel, control);
    if (c != nullptr && c->kind == Kind::Ring)
        return c->chosen >= 0 ? c->items[static_cast<size_t>(c->chosen)].first : std::string();
    return c != nullptr && HasText(c->kind) ? c->text : std::string();
}

std::vector<std::string> ListLabels(int panel, int control) {
    std::vector<std::string> labels;
    if (Control *c = LookUpControl(panel, control))
        for (const auto &[label, value] : c->items)
            labels.push_back(label);
    return labels;
}

// Tells the program that the list is about to drop down, so it can refill the items first. The
// choice itself changes only through ChooseListItem.
void OpenList(int panel, int control) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || c->kind != Kind::Ring || !c->enabled || c->callback == nullptr)
        return;
    CtrlCallbackPtr callback = c->callback;
    callback(panel, control, EVENT_LIST_OPENS, nullptr, 0, 0);
}

void ChooseListItem(int panel, int control, int value) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || c->kind != Kind::Ring || !c->enabled)
        return;
    // A value that no item has leaves the choice as it was, and the callback below still runs.
    for (size_t i = 0; i < c->items.size(); i++)
        if (c->items[i].second == value)
            c->chosen = static_cast<int>(i);
    if (c->callback != nullptr) {
        CtrlCallbackPtr callback = c->callback;
        callback(panel, control, EVENT_COMMIT, nullptr, 0, 0);
    }
}

void SetEntryText(int panel, int control, const std::string &text) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || !c->enabled || (c->kind != Kind::StringEntry && c->kind != Kind::TextBox))
        return;
    // Stored before the callback, so a GetCtrlVal inside it already reads the new text. Only a
    // string entry reports the change; pressing Enter is a separate step through Press.
    c->text = text;
    if (c->kind == Kind::StringEntry && c->callback != nullptr) {
        CtrlCallbackPtr callback = c->callback;
        callback(panel, control, EVENT_VAL_CHANGED, nullptr, 0, 0);
    }
}

const std::string &Clipboard() {
    return clipboard;
}

// Returns 0 or 1 for an LED and -1 for anything else, so a wrong ID can't pass for a dark LED.
int LedValue(int panel, int control) {
    Control *c = LookUpControl(panel, control);
    return c != nullptr && c->kind == Kind::Led ? c->ledValue : -1;
}

int OnColor(int panel, int control) {
    Control *c = LookUpControl(panel, control);
    return c != nullptr && c->kind == Kind::Led ? c->onColor : -1;
}

int OffColor(int panel, int control) {
    Control *c = LookUpControl(panel, control);
    return c != nullptr && c->kind == Kind::Led ? c->offColor : -1;
}

// The colour the operator would see now: onColor while the LED is lit, offColor otherwise.
int ShownColor(int panel, int control) {
    Control *c = LookUpControl(panel, control);
    if (c == nullptr || c->kind != Kind::Led)
        return -1;
    return c->ledValue != 0 ? c->onColor : c->offColor;
}

bool Enabled(int panel, int control) {
    Control *c = LookUpControl(panel, control);
    return c != nullptr && c->enabled;
}

bool PanelExists(int panel) {
    return LookUpPanel(panel) != nullptr;
}

bool PanelDisplayed(int panel) {
    Panel *p = LookUpPanel(panel);
    return p != nullptr && p->displayed;
}

int PanelCount() {
    return static_cast<int>(panels.size());
}

// Compares the name exactly as it was given to LoadPanel, without the path handling of SameFile.
// Returns 0 when nothing matches.
int FindPanel(const std::string &fileName, int resourceId) {
    int found = 0;
    for (const auto &[handle, p] : panels)
        if (p.fileName == fileName && p.resourceId == resourceId)
            found = handle; // map order: the newest is last
    return found;
}

std::string PanelTitle(int panel) {
    Panel *p = LookUpPanel(panel);
    return p != nullptr ? p->title : "";
}

int ParentOf(int panel) {
    Panel *p = LookUpPanel(panel);
    return p != nullptr ? p->parent : 0;
}

int CloseCtrlOf(int panel) {
    Panel *p = LookUpPanel(panel);
    return p != nullptr ? p->closeCtrl : 0;
}

bool MenuBarShown(int panel) {
    return MenuBarOf(panel) != 0;
}

int MenuBarOf(int panel) {
    Panel *p = LookUpPanel(panel);
    return p != nullptr ? p->menuBar : 0;
}

// False for an unknown bar or item too, not just for a dimmed one.
bool MenuItemEnabled(int menuBar, int menuItem) {
    auto bar = menuBars.find(menuBar);
    if (bar == menuBars.end())
        return false;
    auto item = bar->second.items.find(menuItem);
    return item != bar->second.items.end() && !item->second.dimmed;
}

// Returns a copy, so the calls can still be examined after the panel has been discarded.
std::vector<ChartCall> ChartCalls(int panel, int control) {
    Control *c = LookUpControl(panel, control);
    return c != nullptr ? c->chartCalls : std::vector<ChartCall>();
}

// A reference to the live list. Keep a copy of an element, not a reference, across anything that
// may raise another popup.
const std::vector<PopupRecord> &Popups() {
    return popups;
}

// An empty function removes the handler; popups are then still recorded and return at once.
void SetPopupHandler(std::function<void(const PopupRecord &)> handler) {
    popupHandler = std::move(handler);
}

const std::vector<DirSelectRecord> &DirSelects() {
    return dirSelects;
}

// With an empty function every directory dialog counts as cancelled, though it is still recorded.
void SetDirSelectHandler(std::function<std::optional<std::string>(const DirSelectRecord &)> handler) {
    dirSelectHandler = std::move(handler);
}

} // namespace mem
