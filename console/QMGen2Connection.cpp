// QMGen2Connection.cpp - the Connect and Disconnect buttons and the search
// for the device.
//
// The search is two phases over the same handshake: phase 1 on the saved
// port at the saved baud rate, phase 2 a scan of every port at 2400 baud.
// Their tries are asked side by side (QMGen2PortSearch.h), which finds the
// port that asking them one after another would find. A port the operator
// chose takes the place of both.
#include "console/QMGen2Connection.h"

#include "programstate/QMGen2Texts.h"

#include "comm/DeviceCommands.h"
#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"
#include "console/QMGen2Main.h"
#include "console/QMGen2PortSearch.h"
#include "console/QMGen2SessionLog.h"
#include "genutil/GenUtil.h"
#include "platform/rs232.h"
#include "platform/ui.h"
#include "testinfo/QMGen2TestInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ConnectionConstants {
    int defaultBaud; // when the saved baud rate cannot be read
    int scanBaud;
    int firstScanPort;
    int lastScanPort;
    const char *handshakeReply; // looked for anywhere in a reply line, case-sensitive
    uint8_t handshakeReplyLength;
    int attemptsPerPort;     // handshake requests sent on one port
    uint32_t replyTimeout;   // seconds, for the first line after a request
    int furtherWaits;        // after a line without the handshake reply
    uint32_t furtherTimeout; // seconds, each
    int versionTries;
    uint32_t versionTimeout; // seconds, each
};

const ConnectionConstants connection = {
    .defaultBaud = 2400,
    .scanBaud = 2400,
    .firstScanPort = 1,
    .lastScanPort = 50,
    .handshakeReply = "QMG2",
    .handshakeReplyLength = 4,
    .attemptsPerPort = 10,
    .replyTimeout = 10,
    .furtherWaits = 100,
    .furtherTimeout = 5,
    .versionTries = 10,
    .versionTimeout = 10,
};

// The rules of a try of the saved port (and of a port the operator chose):
// a further wait that ends without a line ends the further waits, and the
// request goes out again. The scan's tries run all further waits.
const bool savedPortTimeoutEndsFurtherWaits = true;
const bool scanTimeoutEndsFurtherWaits = false;

const HandshakeRules handshake = {
    .reply = connection.handshakeReply,
    .replyLength = connection.handshakeReplyLength,
    .attempts = connection.attemptsPerPort,
    .replyTimeout = connection.replyTimeout,
    .furtherWaits = connection.furtherWaits,
    .furtherTimeout = connection.furtherTimeout,
};

const int calibrationButtons[] = {PANEL_BLANK_CAL, PANEL_SOLUTION_CAL, PANEL_STOP_CAL};
const int enabledOnConnect[] = {PANEL_BLANK_CAL, PANEL_SOLUTION_CAL, PANEL_STOP_CAL, PANEL_DISCONNECT};

template <int N> void SetInputModes(const int (&controls)[N], int mode) {
    for (int control : controls)
        SetInputMode(QMGen2_PanelHandle, control, mode);
}

// The port the operator chose (PANEL_PORT_CHOICE's value): 0 for the
// automatic search; kept while the list shows the connected port.
int choice = 0;

// The tries of the last search and their results, for the failure's report.
PortTry lastTries[PORT_SEARCH_MAX_TRIES];
int lastTryCount = 0;

std::string DeviceOf(int port) {
    char name[8];
    char device[512];
    if (!comm::PortName(port, name, sizeof name) || GetComPortDevice(name, device, sizeof device) != 1)
        return "";
    return device;
}

// The search's tries, in the order in which asking one port after another
// would ask them: the saved port at the saved baud rate, then the scan at
// 2400 (the saved port again among them); or the chosen port, at the saved
// baud rate, then at 2400.
int PlanTries(int chosen, int savedPort, bool havePort, int baud, PortTry *tries) {
    int count = 0;
    const auto add = [&](int port, int atBaud, bool timeoutEnds) {
        if (count < PORT_SEARCH_MAX_TRIES)
            tries[count++] = PortTry{port, atBaud, timeoutEnds, count > 0, PORT_TRY_NOT_NEEDED};
    };
    if (chosen > 0) {
        add(chosen, baud, savedPortTimeoutEndsFurtherWaits);
        if (baud != connection.scanBaud)
            add(chosen, connection.scanBaud, savedPortTimeoutEndsFurtherWaits);
        return count;
    }
    // The scan's tries begin beside the saved port's once it has not answered at once.
    if (havePort)
        add(savedPort, baud, savedPortTimeoutEndsFurtherWaits);
    for (int port = connection.firstScanPort; port <= connection.lastScanPort; port++)
        add(port, connection.scanBaud, scanTimeoutEndsFurtherWaits);
    return count;
}

const char *ResultText(PortTryResult result) {
    switch (result) {
    case PORT_TRY_SILENT:
        return QMGEN2_TEXT_CONNECT_SILENT;
    case PORT_TRY_OTHER_LINES:
        return QMGEN2_TEXT_CONNECT_OTHER_LINES;
    case PORT_TRY_NOT_OPENED:
        return QMGEN2_TEXT_CONNECT_NOT_OPENED;
    default:
        return nullptr; // not asked to the end: nothing to report
    }
}

// What the failed search tried, and what to do: the lines under the
// failure's message. A port that does not exist is not named; a port of a
// group that the operator lacks is said so.
// A search that QUIT ended reports nothing more.
std::string FailureReport() {
    std::string tried, group, groupDevice;
    std::vector<std::string> items;
    bool ended = false;
    for (int i = 0; i < lastTryCount; i++) {
        const PortTry &t = lastTries[i];
        ended = ended || t.result == PORT_TRY_ENDED;
        const char *result = ResultText(t.result);
        const std::string device = result != nullptr ? DeviceOf(t.port) : std::string();
        if (device.empty())
            continue;
        char item[600];
        std::snprintf(item, sizeof item, QMGEN2_TEXT_CONNECT_TRY, QMGen2_PortLabel(t.port).c_str(), t.baud,
                      result);
        if (std::find(items.begin(), items.end(), item) != items.end())
            continue; // the saved port, tried again alike in the scan
        items.emplace_back(item);
        tried.append(tried.empty() ? "" : "; ").append(item);
        char name[8], missing[128];
        if (t.result == PORT_TRY_NOT_OPENED && group.empty() && comm::PortName(t.port, name, sizeof name) &&
            GetComPortMissingGroup(name, missing, sizeof missing) == 1) {
            group = missing;
            groupDevice = device;
        }
    }
    char line[4096];
    std::string report;
    if (tried.empty() && ended)
        return report;
    if (tried.empty()) {
        report = QMGEN2_TEXT_CONNECT_NO_PORTS;
    } else {
        std::snprintf(line, sizeof line, QMGEN2_TEXT_CONNECT_TRIED, tried.c_str());
        report = std::string(line) + "\n" + QMGEN2_TEXT_HINT_CONNECT;
    }
    if (!group.empty()) {
        std::snprintf(line, sizeof line, QMGEN2_TEXT_CONNECT_GROUP, group.c_str(), groupDevice.c_str(),
                      group.c_str());
        report.append("\n").append(line);
    }
    return report;
}

// While connected the list shows the port in use (dimmed, as Connect is);
// afterwards the operator's choice again.
void ShowPortInUse(int port) {
    if (SetCtrlVal(QMGen2_PanelHandle, PANEL_PORT_CHOICE, port) < 0) {
        InsertListItem(QMGen2_PanelHandle, PANEL_PORT_CHOICE, -1, QMGen2_PortLabel(port).c_str(), port);
        SetCtrlVal(QMGen2_PanelHandle, PANEL_PORT_CHOICE, port);
    }
}

void ShowChoiceAgain() {
    if (SetCtrlVal(QMGen2_PanelHandle, PANEL_PORT_CHOICE, choice) < 0)
        SetCtrlVal(QMGen2_PanelHandle, PANEL_PORT_CHOICE, 0);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_CONNECTION_INFO, "");
}

void ShowConnection(int port, int baud) {
    ShowPortInUse(port);
    char info[sizeof QMGEN2_TEXT_CONNECTION_INFO + QMGEN2_FIRMWARE_VERSION_SIZE + 32];
    std::snprintf(info, sizeof info, QMGEN2_TEXT_CONNECTION_INFO, baud,
                  QMGen2_FirmwareVersionStr[0] != '\0' ? QMGen2_FirmwareVersionStr
                                                       : QMGEN2_TEXT_LOG_NOT_READ);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_CONNECTION_INFO, info);
}

// The line (with whatever follows a NUL inside it) looks like a version.
bool IsVersion(const char *line) {
    const char *held = nullptr;
    const int count = comm::LineBytes(&held);
    return comm::LooksLikeVersion(line, held == line ? count : static_cast<int>(std::strlen(line)));
}

int ConnectionMade(int port, int baud) {
    QMGen2_DeviceConnected = 1;
    QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_BAUD_RATE, baud, nullptr);
    QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, port, nullptr);
    QueryFirmwareVersion();
    ShowConnection(port, baud);
    QMGen2Log_Add(QMGEN2_TEXT_LOG_CONNECTED, QMGen2_PortLabel(port).c_str(), baud,
                  QMGen2_FirmwareVersionStr[0] != '\0' ? QMGen2_FirmwareVersionStr
                                                       : QMGEN2_TEXT_LOG_NOT_READ);
    return 1;
}

} // namespace

void DimCalibrationButtons(void) {
    SetInputModes(calibrationButtons, INPUT_DIMMED);
}

void EnableCalibrationButtonsIfConnected(void) {
    if (QMGen2_DeviceConnected != 1)
        return;
    SetInputMode(QMGen2_PanelHandle, PANEL_BLANK_CAL, INPUT_ENABLED);
    SetInputMode(QMGen2_PanelHandle, PANEL_SOLUTION_CAL, INPUT_ENABLED);
    SetInputMode(QMGen2_PanelHandle, PANEL_STOP_CAL, INPUT_DIMMED);
}

int QueryFirmwareVersion(void) {
    // A line left from the handshake (a second handshake line, a doubled
    // reply) is no version: only a line that came after VER is.
    comm::DiscardStaleInput();
    for (int attempt = 0; attempt < connection.versionTries; attempt++) {
        const char *line = nullptr;
        int result = SendCommandAndWaitReply(HOST_DEV_CMD_VER, nullptr, 0, &line, connection.versionTimeout);
        // The echo of VER, noise or a stray line before the answer is no
        // version: it is listened past, and only a line that looks like a
        // version is kept.
        for (int further = 0;
             result == 1 && line != nullptr && !IsVersion(line) && further < connection.versionTries;
             further++)
            result = WaitForReply(&line, connection.versionTimeout);
        if (result != 1)
            return -1;
        if (line == nullptr || !IsVersion(line))
            continue; // quit or stop ended the wait, or nothing but noise came: ask again
        // A version is ASCII: at most QMGEN2_FIRMWARE_VERSION_MAX of its characters are kept.
        int length = 0;
        while (length < QMGEN2_FIRMWARE_VERSION_MAX && line[length] != '\0' && line[length] != '\r' &&
               line[length] != '\n') {
            QMGen2_FirmwareVersionStr[length] = line[length];
            ++length;
        }
        QMGen2_FirmwareVersionStr[length] = '\0';
        return 1;
    }
    return -1;
}

int EstablishDeviceConnection(void) {
    if (QMGen2_DeviceConnected == 1)
        return 1;

    int baud = 0;
    if (QMGEN2_Test_Info_GetItemValue(QMGEN2_TEST_INFO_BAUD_RATE, &baud, nullptr) != 1)
        baud = connection.defaultBaud;
    int savedPort = 0;
    const bool havePort = QMGEN2_Test_Info_GetItemValue(QMGEN2_TEST_INFO_COM_PORT, &savedPort, nullptr) == 1;

    lastTryCount = PlanTries(choice, savedPort, havePort, baud, lastTries);
    const int found = QMGen2PortSearch_Run(lastTries, lastTryCount, handshake);
    if (found < 0)
        return -1;
    return ConnectionMade(lastTries[found].port, lastTries[found].baud);
}

std::string QMGen2_PortLabel(int port) {
    char name[8];
    if (!comm::PortName(port, name, sizeof name))
        return "";
    const std::string device = DeviceOf(port);
    if (device.empty() || device == name)
        return name;
    char label[600];
    std::snprintf(label, sizeof label, QMGEN2_TEXT_PORT_LABEL, device.c_str(), name);
    return label;
}

int PortChoiceCallback(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) {
        if (GetCtrlVal(QMGen2_PanelHandle, PANEL_PORT_CHOICE, &choice) < 0)
            choice = 0;
        return 0;
    }
    if (event != EVENT_LIST_OPENS)
        return 0;
    // The ports that are there now, as the system names them.
    ClearListCtrl(QMGen2_PanelHandle, PANEL_PORT_CHOICE);
    InsertListItem(QMGen2_PanelHandle, PANEL_PORT_CHOICE, -1, QMGEN2_TEXT_PORT_AUTOMATIC, 0);
    for (int port = connection.firstScanPort; port <= connection.lastScanPort; port++)
        if (!DeviceOf(port).empty())
            InsertListItem(QMGen2_PanelHandle, PANEL_PORT_CHOICE, -1, QMGen2_PortLabel(port).c_str(), port);
    if (choice > 0 && SetCtrlVal(QMGen2_PanelHandle, PANEL_PORT_CHOICE, choice) < 0) {
        // The chosen port is gone (an adapter pulled): it stays chosen, and is said so.
        InsertListItem(QMGen2_PanelHandle, PANEL_PORT_CHOICE, -1, QMGen2_PortLabel(choice).c_str(), choice);
        SetCtrlVal(QMGen2_PanelHandle, PANEL_PORT_CHOICE, choice);
    }
    return 0;
}

void QMGen2_ConnectionStartUp(void) {
    choice = 0;
    lastTryCount = 0;
    ClearListCtrl(QMGen2_PanelHandle, PANEL_PORT_CHOICE);
    InsertListItem(QMGen2_PanelHandle, PANEL_PORT_CHOICE, -1, QMGEN2_TEXT_PORT_AUTOMATIC, 0);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_CONNECTION_INFO, "");
}

int ConnectToDeviceButtonCallback(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    DimCalibrationButtons();
    QMGen2_ClearStopRequest();
    // The version shown (About, the calibration record) is always that of the
    // device connected now; one that gives none shows none.
    QMGen2_FirmwareVersionStr[0] = '\0';
    SetInputMode(QMGen2_PanelHandle, PANEL_CONNECT, INPUT_DIMMED);
    SetInputMode(QMGen2_PanelHandle, PANEL_PORT_CHOICE, INPUT_DIMMED);
    DisplayStatusMessage(QMGEN2_TEXT_CONNECTING);

    if (EstablishDeviceConnection() == 1) {
        SetCtrlVal(QMGen2_PanelHandle, PANEL_CONNECTED_LED, 1);
        SetInputModes(enabledOnConnect, INPUT_ENABLED);
        DisplayStatusMessage(QMGEN2_TEXT_CONNECTED);
    } else {
        SetInputMode(QMGen2_PanelHandle, PANEL_CONNECT, INPUT_ENABLED);
        SetInputMode(QMGen2_PanelHandle, PANEL_PORT_CHOICE, INPUT_ENABLED);
        const std::string report = FailureReport();
        DisplayStatusMessageAndWhatToDo(QMGEN2_TEXT_CONNECT_FAILED, report.c_str());
        std::string told = std::string(QMGEN2_TEXT_CONNECT_FAILED) + " " + report;
        for (char &c : told)
            c = c == '\n' ? ' ' : c;
        QMGen2Log_Add(QMGEN2_TEXT_LOG_CONNECT_FAILED, told.c_str());
    }
    EnableCalibrationButtonsIfConnected();
    return 0;
}

int DisconnectDeviceButtonCallback(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    SetInputMode(QMGen2_PanelHandle, PANEL_DISCONNECT, INPUT_DIMMED);
    if (comm::PortIsOpen())
        QMGen2Log_Add(QMGEN2_TEXT_LOG_DISCONNECTED, QMGen2_PortLabel(comm::PortNumber()).c_str());
    SerialCom_Close();
    QMGen2_DeviceConnected = 0;
    QMGen2_ClearStopRequest();
    SetCtrlVal(QMGen2_PanelHandle, PANEL_CONNECTED_LED, 0);
    DimCalibrationButtons();
    QMGen2_ResetIndicators();
    SetInputMode(QMGen2_PanelHandle, PANEL_CONNECT, INPUT_ENABLED);
    SetInputMode(QMGen2_PanelHandle, PANEL_PORT_CHOICE, INPUT_ENABLED);
    ShowChoiceAgain();
    DisplayStatusMessage(QMGEN2_TEXT_DISCONNECTED);
    return 0;
}
