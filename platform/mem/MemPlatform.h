// MemPlatform.h - control of the in-memory platform that the scenario tests
// link instead of platform/qt.
//
// Everything runs on the calling thread in virtual time: the clock starts at
// 0 ms and moves only when a wait has nothing to do (WaitForSystemEvents,
// RunUserInterface, popups), jumping to the next due event: a timer tick,
// a device's reply bytes, a scheduled operator action. ProcessSystemEvents
// runs what is due now and never moves the clock; a loop that calls it
// without ever waiting is a busy loop, and the platform aborts the test
// after 100000 such calls in a row.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qmg2sim {
class DeviceModel;
}

namespace mem {

// Forgets every panel, port, device, scheduled action and record; clock to 0.
void Reset();

long long NowMs();

// Runs `action` from event processing once the clock reaches `atMs` (at once
// if that has passed). Actions due at the same time run in the order given.
void At(long long atMs, std::function<void()> action);

// The operator clicks a control: its callback runs with EVENT_COMMIT, unless
// the control is dimmed or has no callback (then nothing happens). For a
// menu item ID of a menu bar handle, use PressMenu.
void Press(int panel, int control);
void PressMenu(int menuBar, int menuItem);
// The operator clicks the window's close box.
void PressClose(int panel);

// Reads of what the operator sees.
bool ControlExists(int panel, int control);
std::string TextOf(int panel, int control); // text box, entry or text control
void SetEntryText(int panel, int control, const std::string &text); // the operator types
int LedValue(int panel, int control);
int OnColor(int panel, int control);
int OffColor(int panel, int control);
bool Enabled(int panel, int control);
bool PanelExists(int panel);
bool PanelDisplayed(int panel);
int PanelCount();            // panels loaded and not discarded
int CloseCtrlOf(int panel);  // ATTR_CLOSE_CTRL, 0 when not set
bool MenuBarShown(int panel);

struct PopupRecord {
    long long atMs;
    std::string title;
    std::string message;
};
const std::vector<PopupRecord> &Popups();
// Runs while a popup is shown (the operator reads it); the popup closes when
// the handler returns. Default: closes at once.
void SetPopupHandler(std::function<void(const PopupRecord &)> handler);

const std::vector<std::string> &LaunchedUrls();
void SetBrowserFails(bool fails);

// Runtime.
void SetOtherInstanceRuns(bool runs);
int ActivationRequests();    // times a start asked the running instance to come to the front
void SetInitFails(bool fails);

// COM ports. A port with no device attached does not exist (open fails).
// The model must outlive its use; it receives every byte the program writes
// and its replies arrive after their delays plus the wire time of their bytes
// at the port's baud rate (10 bits a byte).
void AttachDevice(int portNumber, qmg2sim::DeviceModel *device);
// A port that exists and opens but has no device behind it: writes are
// recorded, nothing answers unless the test delivers bytes.
void AttachPort(int portNumber);
// The device (or a test) puts raw bytes on the line; they arrive at `atMs`
// (plus nothing: no wire time is added) and the port's callback runs then.
void DeliverBytes(int portNumber, const std::string &bytes, long long atMs);
// Every byte the program wrote to the port, in order, and the size of each
// ComWrt / ComRd call.
std::string WrittenBytes(int portNumber);
std::vector<int> WriteSizes(int portNumber);
std::vector<int> ReadSizes(int portNumber);
// The next ComWrt calls on the port accept at most `count` bytes (-1: all).
void SetWriteLimit(int portNumber, int count);
// The device vanishes now (USB adapter pulled): the port closes at once.
void Unplug(int portNumber);
void SetPortBusy(int portNumber, bool busy); // open fails as if another program held it
bool PortOpen(int portNumber);
long PortBaud(int portNumber);               // baud rate of the last open
int OpenPortCount();
int PortOpenCount(int portNumber);           // successful opens so far

// Stops a run that never ends: after this much virtual time the platform
// aborts the test with a message. Default 24 hours.
void SetVirtualTimeLimit(long long ms);

} // namespace mem
