// QMGen2Connection.cpp - the Connect and Disconnect buttons and the search
// for the device.
//
// The search is two phases over the same handshake: phase 1 on the saved
// port at the saved baud rate, phase 2 a scan of every port at 2400 baud.
// They differ only in what the phase table below says.
#include "console/QMGen2Connection.h"

#include "programstate/QMGen2Texts.h"

#include "comm/DeviceCommands.h"
#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"
#include "console/QMGen2Main.h"
#include "console/QMGen2SessionLog.h"
#include "genutil/GenUtil.h"
#include "platform/ui.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cstdint>
#include <cstring>
#include <string>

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

struct SearchPhase {
    bool timeoutEndsFurtherWaits; // else all further waits run unless the reply comes
};

const SearchPhase savedPortPhase = {.timeoutEndsFurtherWaits = true};
const SearchPhase scanPhase = {.timeoutEndsFurtherWaits = false};

const int calibrationButtons[] = {PANEL_BLANK_CAL, PANEL_SOLUTION_CAL, PANEL_STOP_CAL};
const int enabledOnConnect[] = {PANEL_BLANK_CAL, PANEL_SOLUTION_CAL, PANEL_STOP_CAL, PANEL_DISCONNECT};

template <int N> void SetInputModes(const int (&controls)[N], int mode) {
    for (int control : controls)
        SetInputMode(QMGen2_PanelHandle, control, mode);
}

bool IsHandshakeReply(const char *line) {
    return CheckReplyPattern(line, connection.handshakeReply, connection.handshakeReplyLength) == 1;
}

// The handshake on the open port: 1 when a line with the handshake reply
// came, -1 when the attempts ran out, a request went unanswered or QUIT was
// pressed.
int Handshake(const SearchPhase &phase) {
    // On every port: what the ring still holds may come from the port tried
    // before, and a line from another port must never pass for this one's reply.
    comm::DiscardStaleInput();
    for (int attempt = 0; attempt < connection.attemptsPerPort && QMGen2_QuitRequest != 1; attempt++) {
        const char *line = nullptr;
        int result = SendCommandAndWaitReply(HOST_DEV_CMD_PC2DEV, nullptr, 0, &line, connection.replyTimeout);
        if (result != 1 || line == nullptr)
            return -1;
        if (IsHandshakeReply(line))
            return 1;
        // Earlier lines (an echo, a late reply) may come first: wait for more.
        for (int wait = 0; wait < connection.furtherWaits; wait++) {
            line = nullptr;
            result = WaitForReply(&line, connection.furtherTimeout);
            if (result != 1 && phase.timeoutEndsFurtherWaits)
                break;
            if (line != nullptr && IsHandshakeReply(line))
                return 1;
        }
    }
    return -1;
}

// The line (with whatever follows a NUL inside it) looks like a version.
bool IsVersion(const char *line) {
    const char *held = nullptr;
    const int count = comm::LineBytes(&held);
    return comm::LooksLikeVersion(line, held == line ? count : static_cast<int>(std::strlen(line)));
}

// How the log and the panel name a port.
std::string PortName(int port) {
    return "COM" + std::to_string(port);
}

int ConnectionMade(int port, int baud) {
    QMGen2_DeviceConnected = 1;
    QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_BAUD_RATE, baud, nullptr);
    QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, port, nullptr);
    QueryFirmwareVersion();
    QMGen2Log_Add(QMGEN2_TEXT_LOG_CONNECTED, PortName(port).c_str(), baud,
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
    if (QMGEN2_Test_Info_GetItemValue(QMGEN2_TEST_INFO_COM_PORT, &savedPort, nullptr) == 1 &&
        SerialCom_Open(savedPort, baud) == 1) {
        if (Handshake(savedPortPhase) == 1)
            return ConnectionMade(savedPort, baud);
        SerialCom_Close();
    }

    for (int port = connection.firstScanPort; port <= connection.lastScanPort && QMGen2_QuitRequest != 1;
         port++) {
        if (SerialCom_Open(port, connection.scanBaud) != 1)
            continue;
        if (Handshake(scanPhase) == 1)
            return ConnectionMade(port, connection.scanBaud);
        SerialCom_Close();
    }
    return -1;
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
    DisplayStatusMessage(QMGEN2_TEXT_CONNECTING);

    if (EstablishDeviceConnection() == 1) {
        SetCtrlVal(QMGen2_PanelHandle, PANEL_CONNECTED_LED, 1);
        SetInputModes(enabledOnConnect, INPUT_ENABLED);
        DisplayStatusMessage(QMGEN2_TEXT_CONNECTED);
    } else {
        SetInputMode(QMGen2_PanelHandle, PANEL_CONNECT, INPUT_ENABLED);
        DisplayStatusMessage(QMGEN2_TEXT_CONNECT_FAILED);
        QMGen2Log_Add(QMGEN2_TEXT_LOG_CONNECT_FAILED, QMGEN2_TEXT_CONNECT_FAILED);
    }
    EnableCalibrationButtonsIfConnected();
    return 0;
}

int DisconnectDeviceButtonCallback(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    SetInputMode(QMGen2_PanelHandle, PANEL_DISCONNECT, INPUT_DIMMED);
    if (comm::PortIsOpen())
        QMGen2Log_Add(QMGEN2_TEXT_LOG_DISCONNECTED, PortName(comm::PortNumber()).c_str());
    SerialCom_Close();
    QMGen2_DeviceConnected = 0;
    QMGen2_ClearStopRequest();
    SetCtrlVal(QMGen2_PanelHandle, PANEL_CONNECTED_LED, 0);
    DimCalibrationButtons();
    QMGen2_ResetIndicators();
    SetInputMode(QMGen2_PanelHandle, PANEL_CONNECT, INPUT_ENABLED);
    DisplayStatusMessage(QMGEN2_TEXT_DISCONNECTED);
    return 0;
}
