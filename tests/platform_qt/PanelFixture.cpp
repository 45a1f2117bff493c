// PanelFixture.cpp - recording callbacks under the names the resources use.
#include "PanelFixture.h"

#include "platform/qt/UiQt.h"
#include "platform/ui.h"

#include <QCoreApplication>

#include <iterator>

namespace {

// Provides the callbacks the panels name: macros define one recording function for each name, and
// a table ties the names to the functions. A callback from a panel goes through record(), which
// appends to one shared list and then runs the test's hook. The callbacks are plain functions with
// no fixture to reach, so list and hook are shared by the whole file, and every new fixture clears
// them before it installs the table.
std::vector<CallRecord> recorded;
std::function<void(const CallRecord &)> hook;

void record(const char *name, int a, int b, int c) {
    // Appended before the hook runs, so a hook that looks at calls() or countOf() already finds
    // this call.
    recorded.push_back({name, a, b, c});
    if (hook) {
        auto current = hook; // the hook may replace itself
        current(recorded.back());
    }
}

// #fn turns the function's own name into the recorded text, so countOf("QuitCallback") matches
// calls of QuitCallback. The callback data and event data are not recorded.
#define RECORDING_CONTROL(fn)                                                                                \
    int fn(int panel, int control, int event, void *, int, int) {                                            \
        record(#fn, panel, control, event);                                                                  \
        return 0;                                                                                            \
    }
// The panel comes last here and lands in c, while a control callback has it in a.
#define RECORDING_MENU(fn)                                                                                   \
    void fn(int menuBar, int menuItem, void *, int panel) {                                                  \
        record(#fn, menuBar, menuItem, panel);                                                               \
    }

// A new callback needs a line here and one in the table. A control callback also goes before the
// menu entries and raises controlEntries.
RECORDING_CONTROL(DisconnectDeviceButtonCallback)
RECORDING_CONTROL(ConnectToDeviceButtonCallback)
RECORDING_CONTROL(QuitCallback)
RECORDING_CONTROL(DoBlankCalibrationButtonCallBack)
RECORDING_CONTROL(DoSolutionCalibrationButtonCallBack)
RECORDING_CONTROL(StopCalibrationButtonCallBack)
RECORDING_CONTROL(SecondTimerCallback)
RECORDING_CONTROL(SessionLogButtonCallback)
RECORDING_CONTROL(PortChoiceCallback)
RECORDING_CONTROL(About_QuitCallBack)
RECORDING_CONTROL(Station_OkCallBack)
RECORDING_CONTROL(Station_CancelCallBack)
RECORDING_CONTROL(Station_BrowseCallBack)
RECORDING_CONTROL(Station_ChangeCallBack)
RECORDING_CONTROL(Log_SearchCallBack)
RECORDING_CONTROL(Log_CopyCallBack)
RECORDING_CONTROL(Log_CloseCallBack)
RECORDING_CONTROL(SerialNumberCallBack)
RECORDING_MENU(MenuQuickStartGuideCallBack)
RECORDING_MENU(MenuSoftwareManualCallBack)
RECORDING_MENU(MenuAboutCallBack)
RECORDING_MENU(MenuStationDetailsCallBack)
RECORDING_MENU(MenuVerifyRecordsCallBack)
RECORDING_MENU(MenuWritePendingRecordsCallBack)

#define CONTROL_ENTRY(fn)                                                                                    \
    { #fn, fn, nullptr }
#define MENU_ENTRY(fn)                                                                                       \
    { #fn, nullptr, fn }

// Control callbacks first, so the control-only table is a prefix.
const UiCallbackEntry table[] = {
    CONTROL_ENTRY(DisconnectDeviceButtonCallback),
    CONTROL_ENTRY(ConnectToDeviceButtonCallback),
    CONTROL_ENTRY(QuitCallback),
    CONTROL_ENTRY(DoBlankCalibrationButtonCallBack),
    CONTROL_ENTRY(DoSolutionCalibrationButtonCallBack),
    CONTROL_ENTRY(StopCalibrationButtonCallBack),
    CONTROL_ENTRY(SecondTimerCallback),
    CONTROL_ENTRY(SessionLogButtonCallback),
    CONTROL_ENTRY(PortChoiceCallback),
    CONTROL_ENTRY(About_QuitCallBack),
    CONTROL_ENTRY(Station_OkCallBack),
    CONTROL_ENTRY(Station_CancelCallBack),
    CONTROL_ENTRY(Station_BrowseCallBack),
    CONTROL_ENTRY(Station_ChangeCallBack),
    CONTROL_ENTRY(Log_SearchCallBack),
    CONTROL_ENTRY(Log_CopyCallBack),
    CONTROL_ENTRY(Log_CloseCallBack),
    CONTROL_ENTRY(SerialNumberCallBack),
    MENU_ENTRY(MenuQuickStartGuideCallBack),
    MENU_ENTRY(MenuSoftwareManualCallBack),
    MENU_ENTRY(MenuAboutCallBack),
    MENU_ENTRY(MenuStationDetailsCallBack),
    MENU_ENTRY(MenuVerifyRecordsCallBack),
    MENU_ENTRY(MenuWritePendingRecordsCallBack),
};
// Must equal the number of CONTROL_ENTRY lines. One too few hides the last control callback; one
// too many lets the first menu callback into the control-only table.
constexpr int controlEntries = 18;

} // namespace

// A reference to the hook above, so a test that assigns onCall sets what record() runs.
std::function<void(const CallRecord &)> &PanelFixture::onCall = hook;

PanelFixture::PanelFixture() {
    recorded.clear();
    hook = nullptr;
    useFullCallbackTable();
}

PanelFixture::~PanelFixture() {
    // Cleared before the panels go, so a callback fired while they are discarded cannot run a
    // lambda whose captured test locals no longer exist.
    hook = nullptr;
    for (int panel : panels)
        DiscardPanel(panel); // already discarded ones answer negative
    // Widgets released with deleteLater() wait for an event loop. Sending their delete events now
    // removes them before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int PanelFixture::load(const char *fileName, int resourceId) {
    const int handle = LoadPanel(0, fileName, resourceId);
    // Only a real handle is kept for the destructor. A failure is still returned, so a test can
    // check its code.
    if (handle > 0)
        panels.push_back(handle);
    return handle;
}

void PanelFixture::writeVariant(const char *fileName, const std::string &from, const std::string &to,
                                const std::string &newName) {
    std::string text = dir.read(fileName);
    const size_t at = text.find(from);
    // A failed assertion leaves only this function: no variant is written, and the calling test
    // goes on with the failure recorded.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    dir.write(newName, text);
}

std::vector<CallRecord> &PanelFixture::calls() {
    return recorded;
}

int PanelFixture::countOf(const std::string &name) {
    int n = 0;
    for (const CallRecord &c : recorded)
        n += c.name == name ? 1 : 0;
    return n;
}

void PanelFixture::useFullCallbackTable() {
    SetUiCallbackTable(table, static_cast<int>(std::size(table)));
}

void PanelFixture::useControlCallbacksOnly() {
    // The same array cut short, so control names still resolve while menu names are not found.
    SetUiCallbackTable(table, controlEntries);
}

QWidget *PanelFixture::control(int panel, int id) {
    return UiQt_ControlWidget(panel, id);
}
