// QMGen2Main.cpp - start-up, the main panel's QUIT and one-second timer, and
// shutdown.
//
// Start-up puts every control into its start-up state in a fixed order: the
// communication layer is reset before the buttons are dimmed, and the stored
// solution current is the program's first access to the settings file. A
// start that ends before the panel is up says why in a popup where a display
// shows it (standard error has the same from the platform, where it speaks).
#include "console/QMGen2Main.h"

#include "calibration/QMGen2Calibration.h"
#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"
#include "console/QMGen2CalibrationNotices.h"
#include "console/QMGen2CalibrationView.h"
#include "console/QMGen2Callbacks.h"
#include "console/QMGen2Connection.h"
#include "console/QMGen2Help.h"
#include "console/QMGen2RecordNotices.h"
#include "console/QMGen2RunProgress.h"
#include "console/QMGen2SessionLog.h"
#include "console/QMGen2Station.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/translation.h"
#include "platform/ui.h"
#include "programstate/QMGen2Texts.h"
#include "records/CalibrationRecord.h"
#include "records/CalibrationRun.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char mainResourceFile[] = "QuillmereGen2.uir";
// The main window's place and size, kept in the station's folder.
const char windowFile[] = "QuillmereGen2.window.ini";
const char mainWindowKey[] = "main";

// Start-up dims these, in this order; Connect and QUIT keep the resource's state.
const int dimmedAtStartUp[] = {PANEL_BLANK_CAL, PANEL_SOLUTION_CAL, PANEL_STOP_CAL, PANEL_DISCONNECT};

// Why the guard's check ended the start, by its outcome (platform/runtime.h).
struct GuardRefusal {
    int outcome;
    const char *text; // %s: the path that the outcome names
};

const GuardRefusal guardRefusals[] = {
    {GUARD_NO_DIRECTORY, QMGEN2_TEXT_START_NO_DIRECTORY},
    {GUARD_LOCK_IN_THE_WAY, QMGEN2_TEXT_START_LOCK_IN_THE_WAY},
    {GUARD_LOCK_NO_PERMISSION, QMGEN2_TEXT_START_LOCK_NO_PERMISSION},
    {GUARD_LOCK_FAILED, QMGEN2_TEXT_START_LOCK_FAILED},
    {GUARD_OTHER_USER, QMGEN2_TEXT_START_OTHER_USER},
};

// A start that ends at once, or goes on without its settings, says why in
// a popup where a person can see it (one started from a desktop icon never
// sees standard error).
void TellWhyTheStartEnds(const char *text, const std::string &path) {
    if (DisplayIsVisible() != 1)
        return;
    std::vector<char> message(std::strlen(text) + path.size() + 1);
    std::snprintf(message.data(), message.size(), text, path.c_str());
    MessagePopup(QMGEN2_TEXT_START_TITLE, message.data());
}

// The settings file that cannot be read (a link, a folder, no permission)
// leaves the entry and the summary empty and the remembered port unused,
// with no word anywhere else: the operator learns which file and why. The
// program goes on as before. A file that is read but lacks a line, or is
// larger than the format holds, is not a fault of the file layer and is
// not told here.
void TellUnreadableSettings() {
    int current = 0;
    if (QMGEN2_Test_Info_GetItemValue(QMGEN2_TEST_INFO_SOLUTION_CURRENT, &current, nullptr) == 1 ||
        FileFailureKind() == FILE_FAILURE_NONE)
        return;
    const std::string why = FileFailureText();
    std::vector<char> message(sizeof QMGEN2_TEXT_START_SETTINGS_UNREADABLE + why.size());
    std::snprintf(message.data(), message.size(), QMGEN2_TEXT_START_SETTINGS_UNREADABLE, why.c_str());
    QMGen2Log_Error(message.data());
    TellWhyTheStartEnds(QMGEN2_TEXT_START_SETTINGS_UNREADABLE, why);
}

void TellGuardOutcome() {
    std::string where;
    const int outcome = GetDuplicateCheckOutcome(where);
    for (const GuardRefusal &refusal : guardRefusals)
        if (refusal.outcome == outcome)
            TellWhyTheStartEnds(refusal.text, where);
}

// The working folder names the station in the title, with the home folder
// as "~" where there is one, so that two rigs' windows tell each other apart.
void ShowStationInTitle() {
    std::string where;
    if (GetDir(where) != 0)
        return;
    const char *home = std::getenv("HOME");
    const size_t homeLength = home != nullptr ? std::strlen(home) : 0;
    if (homeLength > 1 && where.compare(0, homeLength, home) == 0 &&
        (where.size() == homeLength || where[homeLength] == PathSeparator()))
        where.replace(0, homeLength, 1, '~');
    std::vector<char> title(sizeof QMGEN2_TEXT_WINDOW_TITLE + where.size());
    std::snprintf(title.data(), title.size(), QMGEN2_TEXT_WINDOW_TITLE, where.c_str());
    SetPanelAttribute(QMGen2_PanelHandle, ATTR_TITLE, title.data());
}

// What the command line asks for that needs no window: 1 when it was done
// (the program then ends with *exitCode), 0 to start as usual.
int CommandLineAnswer(int argc, char *argv[], int *exitCode) {
    if (argc < 2 || argv[1] == nullptr)
        return 0;
    const char *option = argv[1];
    if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
        AttachToStartingConsole();
        std::fputs(QMGEN2_TEXT_USAGE, stdout);
        std::fflush(stdout);
        *exitCode = 0;
        return 1;
    }
    if (std::strcmp(option, "--version") == 0) {
        AttachToStartingConsole();
        std::printf(QMGEN2_TEXT_VERSION, QMGen2_SoftwareVersionStr);
        std::fflush(stdout);
        *exitCode = 0;
        return 1;
    }
    // An auditor's check of a records folder needs no window and no device.
    if (std::strcmp(option, "--verify-records") == 0) {
        AttachToStartingConsole();
        *exitCode = QMGen2_VerifyRecordsCommand(argc, argv);
        return 1;
    }
    if (std::strcmp(option, "--export-key") == 0) {
        AttachToStartingConsole();
        *exitCode = QMGen2_ExportKeyCommand(argc, argv);
        return 1;
    }
    return 0;
}

} // namespace

int QMGen2_StartUp(int argc, char *argv[]) {
    if (InitCVIRTE(argc, argv) == 0)
        return -1;
    // What is shown is translated by the table, from the first popup on.
    SetUiTextTable(QMGEN2_OPERATOR_TEXTS, static_cast<int>(std::size(QMGEN2_OPERATOR_TEXTS)));

    int otherInstanceRuns = 0;
    if (CheckForDuplicateAppInstance(1, &otherInstanceRuns) < 0) {
        TellGuardOutcome();
        return -1;
    }
    if (otherInstanceRuns) {
        TellGuardOutcome(); // only another user's instance has something to tell
        return 0;
    }

    int callbackCount = 0;
    const UiCallbackEntry *callbacks = QMGen2_CallbackTable(&callbackCount);
    SetUiCallbackTable(callbacks, callbackCount);

    QMGen2_PanelHandle = LoadPanel(0, mainResourceFile, PANEL);
    if (QMGen2_PanelHandle < 0) {
        std::string where;
        GetDir(where);
        TellWhyTheStartEnds(QMGEN2_TEXT_START_NO_PANEL, where + PathSeparator() + mainResourceFile);
        return -1;
    }
    QMGen2_MenuBarHandle = LoadMenuBar(QMGen2_PanelHandle, mainResourceFile, MENUBAR);
    QMGen2CalibrationNotices_Install(); // what the calibration tells the operator goes on this panel
    calibration::AddEventListener(QMGen2CalibrationView_OnEvent); // the chart and status line follow each run
    QMGen2RecordNotices_Install(); // what the records tell the operator goes on this panel
    calibration::AddEventListener(CalibrationRun_OnEvent); // its certificate and record row when it ends
    calibration::AddEventListener(QMGen2Station_OnCalibrationEvent); // no station edits during a run
    calibration::AddEventListener(QMGen2Log_OnCalibrationEvent); // after the records: it reads their facts
    calibration::AddEventListener(QMGen2RunProgress_OnCalibrationEvent); // approach, time and steps
    // The close box acts like QUIT, and like QUIT it does nothing while QUIT is dimmed.
    SetPanelAttribute(QMGen2_PanelHandle, ATTR_CLOSE_CTRL, PANEL_QUIT);
    ShowStationInTitle();
    RestorePanelGeometry(QMGen2_PanelHandle, windowFile, mainWindowKey);

    DisplayPanel(QMGen2_PanelHandle);

    systemSecondCount = 0;
    QMGen2_ClearQuitRequest();
    QMGen2_DeviceConnected = 0;

    SetCtrlAttribute(QMGen2_PanelHandle, PANEL_CONNECTED_LED, ATTR_OFF_COLOR, VAL_RED);
    SetCtrlAttribute(QMGen2_PanelHandle, PANEL_CONNECTED_LED, ATTR_ON_COLOR, VAL_GREEN);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_CONNECTED_LED, 0);

    QMGen2_ResetIndicators();

    comm::InstallHooks({QMGen2_Seconds, QMGen2_StopRequested, QMGen2_QuitRequested});
    HOST_DEV_COMM_Init();

    for (int control : dimmedAtStartUp)
        SetInputMode(QMGen2_PanelHandle, control, INPUT_DIMMED);

    QMGen2_ClearStopRequest();

    DeleteTextBoxLines(QMGen2_PanelHandle, PANEL_MESSAGES, 0, -1);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_MESSAGES, "");

    QMGen2_ShowStoredSolutionCurrent();
    QMGen2Log_StartUp();
    QMGen2_ConnectionStartUp();
    QMGen2_StationStartUp();
    QMGen2RunProgress_ShowApproach();
    TellUnreadableSettings();
    // Records that could not be written before wait no longer than needed.
    CalibrationRecord_WritePending(false);

    QMGen2_FirmwareVersionStr[0] = '\0';
    QMGen2_SelectedSDP = 2;
    return 1;
}

int QMGen2_ShutDown(void) {
    SerialCom_Close();
    SavePanelGeometry(QMGen2_PanelHandle, windowFile, mainWindowKey);
    QMGen2_CloseStationPanel();
    QMGen2Log_ShutDown();
    DiscardPanel(QMGen2_PanelHandle);
    return 0;
}

int QMGen2_Main(int argc, char *argv[]) {
    int exitCode = 0;
    if (CommandLineAnswer(argc, argv, &exitCode) == 1)
        return exitCode;
    int started = QMGen2_StartUp(argc, argv);
    if (started != 1)
        return started;
    RunUserInterface();
    return QMGen2_ShutDown();
}

int QuitCallback(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    QMGen2_RequestQuit();
    // Ends the innermost loop; an About panel's loop passes the quit on to the main loop.
    QuitUserInterface(0);
    return 0;
}

int SecondTimerCallback(int, int, int event, void *, int, int) {
    if (event != EVENT_TIMER_TICK)
        return 0;
    systemSecondCount++;
    QMGen2_BlinkIndicators();
    QMGen2RunProgress_Tick();
    return 0;
}
