// MemPlatform.h - control of the in-memory platform that the scenario tests
// link instead of platform/qt.
//
// Everything runs on the calling thread in virtual time: the clock starts at
// 0 ms and moves only when a wait has nothing to do (WaitForSystemEvents,
// RunUserInterface, RunUntil / RunFor), jumping to the next due event: a
// timer tick, a device's reply bytes, a scheduled operator action. Events
// run in time order, events of the same time in the order they were queued,
// and an event queued for "now" while events run also runs in that pass.
// ProcessSystemEvents runs what is due now and never moves the clock; a loop
// that calls it without ever waiting is a busy loop, and the platform aborts
// the test after 100000 calls of the event processing in a row without the
// clock moving (WaitForSystemEvents calls that found something due at once
// count too). A wait with nothing left to happen at all, or a clock that
// would pass the virtual time limit, aborts the test as well, with a message
// on stderr.
//
// Panels are read from their .ui files (Qt Designer XML) in the working
// directory. Control kinds by widget class: QPushButton command button,
// QmLed LED, QPlainTextEdit / QTextEdit text box, QLineEdit string entry,
// QLabel text, QmTimer timer, QmChart chart (it records what it is sent:
// ChartCalls); other classes with a "ctrlId" are controls without a value.
// Timers tick every "interval" ms (default 1000, at least
// 1) from the moment their panel is loaded, while enabled ("enabled"
// property, SetInputMode: enabling a timer restarts it a full interval
// later) and only if they have a callback. LEDs default to on-colour
// 0x00FF00 and off-colour 0x606060, as on Qt.
//
// LoadPanel / LoadMenuBar results: -1 file missing, unreadable or not a .ui
// file; -2 the panel (top-level widget's ctrlId) or menu bar (QMenuBar's
// ctrlId, or the file's only QMenuBar when it has none) is not there, or the
// file has no menu item (<action> with a ctrlId); -3 a callback name that
// the table lacks (or of the wrong kind; the name goes to stderr); -4 two
// controls or items with one ID; -5 bad parent / panel handle or no name.
// Other operations return -1 for an unknown handle or control, a kind that
// has no such value or attribute, or a bad argument.
#pragma once

#include "platform/document.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qmg2sim {
class DeviceModel;
}

namespace mem {

// Forgets every panel, menu bar, port, device, scheduled action, record,
// document, hook and switch; clock to 0, time limit back to 24 h, popup and
// folder chooser handlers to their defaults, handles start at 1 again. The
// callback table of SetUiCallbackTable stays:
// a fixture sets it once. Call in each test's SetUp.
void Reset();

// ---- virtual time ----

long long NowMs();

// Runs `action` from event processing once the clock reaches `atMs` (in the
// next event processing if that time has passed). Actions due at the same
// time run in the order given.
void At(long long atMs, std::function<void()> action);

// Runs every event up to and including `atMs` (jumping from one to the
// next), then sets the clock to `atMs`. For a test body or a popup handler
// that lets time pass; it is not counted as a busy-loop call.
void RunUntil(long long atMs);
void RunFor(long long ms); // RunUntil(NowMs() + ms)

// RunUserInterface levels running now (0 outside the event loop).
int LoopDepth();

// Stops a run that never ends: the clock passing this much virtual time
// aborts the test with a message. Default 24 hours.
void SetVirtualTimeLimit(long long ms);

// ---- the operator ----

// The operator clicks a command button: its callback runs with EVENT_COMMIT,
// unless the button is dimmed or has no callback, or the control is no
// command button, which a click never runs (then nothing happens; an unknown
// panel or control is ignored too). On a string entry it is Enter pressed
// in it: its callback runs with EVENT_COMMIT. For a menu item ID of a menu bar handle,
// use PressMenu (a dimmed item does nothing). Presses are not blocked while
// a popup is shown.
void Press(int panel, int control);
void PressMenu(int menuBar, int menuItem);
// The operator clicks the window's close box: the panel's close control
// (ATTR_CLOSE_CTRL) runs as a pressed button does, whatever its kind;
// nothing when none is set.
void PressClose(int panel);
// The operator opens a list (its callback runs with EVENT_LIST_OPENS), and
// chooses its item with `value` (EVENT_COMMIT). A dimmed list does nothing.
void OpenList(int panel, int control);
void ChooseListItem(int panel, int control, int value);
// The operator types into a string entry or text box (replaces its text);
// a dimmed control takes no input. A string entry's callback then runs with
// EVENT_VAL_CHANGED.
void SetEntryText(int panel, int control, const std::string &text);

// ---- what the operator sees ----

bool ControlExists(int panel, int control);
std::string TextOf(int panel, int control); // text box, entry, text, button label or a list's chosen
                                            // item; "" otherwise
std::vector<std::string> ListLabels(int panel, int control); // a list's items, in order
int LedValue(int panel, int control);                        // 0 or 1; -1 when not an LED
int OnColor(int panel, int control);                         // 0xRRGGBB; -1 when not an LED
int OffColor(int panel, int control);
int ShownColor(int panel, int control); // the colour the LED shows now; -1 when not an LED
bool Enabled(int panel, int control);   // false for an unknown control
bool PanelExists(int panel);
bool PanelDisplayed(int panel);
int PanelCount(); // panels loaded and not discarded
// The newest live panel loaded from `fileName` with `resourceId`; 0 when none.
int FindPanel(const std::string &fileName, int resourceId);
int CloseCtrlOf(int panel);        // ATTR_CLOSE_CTRL, 0 when not set
std::string PanelTitle(int panel); // ATTR_TITLE, "" when not set
int ParentOf(int panel);           // the panel it is a dialog of, 0 for a top-level panel
bool MenuBarShown(int panel);
int MenuBarOf(int panel);                        // handle of the panel's menu bar, 0 when none
bool MenuItemEnabled(int menuBar, int menuItem); // false when dimmed or unknown

// Every PlotChartItem call that a chart accepted, in order, CHART_CLEAR
// included (label "" when none was given); empty for an unknown control.
struct ChartCall {
    int kind; // CHART_*
    double value;
    std::string label;
    long long atMs;
};
std::vector<ChartCall> ChartCalls(int panel, int control);

struct PopupRecord {
    long long atMs;
    std::string title;
    std::string message;
};
const std::vector<PopupRecord> &Popups();
// What ClipboardPutText put on the clipboard last ("" at first).
const std::string &Clipboard();
// Runs while a popup is shown (the operator reads it); the popup closes when
// the handler returns. It may call anything here, e.g. RunFor(3000) to keep
// the popup up for 3 s while ticks and bytes go on arriving. Default (also
// after SetPopupHandler(nullptr)): closes at once, nothing runs under it.
void SetPopupHandler(std::function<void(const PopupRecord &)> handler);

// Every DirSelectPopup, in order.
struct DirSelectRecord {
    long long atMs;
    std::string title;
    std::string defaultDirectory;
};
const std::vector<DirSelectRecord> &DirSelects();
// The operator answers a folder chooser: a directory (DirSelectPopup returns
// 1 with it, or fails when it does not fit) or std::nullopt (cancelled, 0).
// Like a popup handler it may let time pass. Default (also after
// SetDirSelectHandler(nullptr)): cancelled at once.
void SetDirSelectHandler(std::function<std::optional<std::string>(const DirSelectRecord &)> handler);

// ---- browser ----

// Addresses the browser opened, in order (failed launches are not listed).
const std::vector<std::string> &LaunchedUrls();
int BrowserRequests();            // every InetLaunchDefaultWebBrowser and InetOpenLocalDocument call
void SetBrowserFails(bool fails); // both fail
// InetOpenLocalDocument succeeds, and its opener reports a failure at the
// next event processing (its callback runs then).
void SetViewerFailsLater(bool fails);
// Local files that InetOpenLocalDocument opened, in order (failed ones not listed).
const std::vector<std::string> &OpenedDocuments();
// What GetProgramDir answers; "" (the default): not known, it fails.
void SetProgramDir(const std::string &dir);
// What GetStationHostName and GetStationUserName answer ("test-station" and
// "tester" until set; "": not known, they fail).
void SetStationNames(const std::string &host, const std::string &user);

// ---- documents ----

// Every document that RenderPdfDocument rendered, in order (failed calls are not listed).
const std::vector<Document> &Documents();
// The bytes that the in-memory rendering gives for `document`: a text line
// of its title, then one line per document line: kind, label, ": ", text.
std::string DocumentBytes(const Document &document);
// RenderPdfDocument fails (-1) from now on, as when nothing can be rendered.
void SetDocumentFails(bool fails);
// Runs at the start of every RenderPdfDocument call, before it renders: a
// test's other station may act between two steps of the program there.
void SetDocumentHook(std::function<void(const Document &)> hook);

// ---- runtime ----

void SetOtherInstanceRuns(bool runs);
int ActivationRequests(); // times a start asked the running instance to come to the front
void SetInitFails(bool fails);
void SetDuplicateCheckFails(bool fails); // CheckForDuplicateAppInstance returns -1 (GUARD_LOCK_FAILED)
// What DisplayIsVisible answers; false (no display a person sees) by default.
void SetDisplayVisible(bool visible);

// ---- COM ports ----
//
// A port exists only once AttachDevice or AttachPort named it; opening any
// other port fails. OpenComConfig also fails when the port is busy, already
// open, the name is not "COM<portNumber>", or a setting is out of range.
// The input queue is unbounded; closing or opening the port empties it.

// The model must outlive its use; it receives every byte the program writes
// (at once, with the port's baud rate) and its replies arrive after their
// delays plus the wire time of the written bytes and of the reply bytes:
// 10 bits a byte at the port's baud rate, rounded up to whole ms, each piece
// no earlier than the one before it on that port. When the model reports
// unplugged() after a write, the port vanishes as with Unplug. Attaching
// again (after Unplug too) makes the port exist again.
void AttachDevice(int portNumber, qmg2sim::DeviceModel *device);
// A port that exists and opens but has no device behind it: writes are
// recorded, nothing answers unless the test delivers bytes.
void AttachPort(int portNumber);
// A port with a device of the test's own behind it: `onWrite` receives the
// bytes of every ComWrt that the port accepted, at the moment of the write,
// and answers (or not) with DeliverBytes and At. Attaching anything else to
// the port, Unplug and Reset drop it.
using WriteListener = std::function<void(const std::string &bytes)>;
void AttachListener(int portNumber, WriteListener onWrite);
// The device (or a test) puts raw bytes on the line; they arrive at `atMs`
// (plus nothing: no wire time is added) and the port's callback runs then.
// Bytes that arrive while the port is closed are lost.
void DeliverBytes(int portNumber, const std::string &bytes, long long atMs);
// Every byte the program wrote to the port and that it accepted, in order,
// and the count argument of each ComWrt / ComRd call.
std::string WrittenBytes(int portNumber);
std::vector<int> WriteSizes(int portNumber);
std::vector<int> ReadSizes(int portNumber);
// The next ComWrt calls on the port accept at most `count` bytes (-1: all).
void SetWriteLimit(int portNumber, int count);
// The device vanishes now (USB adapter pulled): the port closes at once, its
// callback is not called again, later writes fail, opens fail, and bytes of
// its device still on the way never arrive.
void Unplug(int portNumber);
void SetPortBusy(int portNumber, bool busy); // open fails as if another program held it
// What GetComPortDevice answers for the port ("/dev/ttyUSB0"; default "COM<n>").
void SetPortSystemName(int portNumber, const std::string &name);
// The port's device belongs to `group`, which this user lacks: its open
// fails and GetComPortMissingGroup names the group ("" again: it opens).
void SetPortMissingGroup(int portNumber, const std::string &group);
bool PortOpen(int portNumber);
long PortBaud(int portNumber); // baud rate of the last open
int OpenPortCount();
int PortOpenCount(int portNumber); // successful opens so far

// The arguments of the port's last successful OpenComConfig.
struct PortSettings {
    std::string deviceName;
    long baud = 0;
    int parity = 0;
    int dataBits = 0;
    int stopBits = 0;
    int inputQueueSize = 0;
    int outputQueueSize = 0;
};
PortSettings LastOpenSettings(int portNumber);

} // namespace mem
