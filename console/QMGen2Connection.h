// QMGen2Connection.h - finding the device on a COM port (Connect), closing
// the connection (Disconnect) and reading the firmware version.
//
// The search tries the port and baud rate saved in the settings file, then
// COM1 to COM50 at 2400 baud. A port counts as found when a reply line to
// "PC2DEV" contains "QMG2" (case-sensitive, anywhere in the line). The found
// port stays open until Disconnect or the end of the program; every port
// tried without success is closed again. Everything runs on the UI thread
// inside the Connect callback; the waits keep the event loop running, so QUIT
// (which ends every wait at once) and the menu stay usable meanwhile.
#pragma once

#include <string>

// Connect button, acts on EVENT_COMMIT only; returns 0. Dims the calibration
// buttons and Connect, clears QMGen2_FirmwareVersionStr, runs the search and
// sets the panel to the connected or not-connected state, with "Device is
// now connected" or "Error: Unable to connect to a device." in the message box;
// under the failure, the ports it tried and what became of each, and what to
// do (a group the operator lacks for a port, on Linux).
int ConnectToDeviceButtonCallback(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);

// Disconnect button, acts on EVENT_COMMIT only; returns 0. Closes the port,
// returns the panel to its not-connected state and shows "Device is now
// disconnected.". Sends nothing to the device; leaves
// QMGen2_FirmwareVersionStr as it is (the next Connect clears it).
int DisconnectDeviceButtonCallback(int panel, int control, int event, void *callbackData, int eventData1,
                                   int eventData2);

// 1 when a device is connected (at once, without traffic, when
// QMGen2_DeviceConnected is already 1): the flag is then 1, the port open,
// port and baud rate saved and the version queried. -1 when none was found
// or QUIT ended the search: no port is left open.
int EstablishDeviceConnection(void);

// "VER" on the open port, up to 10 tries of 10 s; only a wait ended by quit
// or stop leads to another try. What was received before the first VER is
// discarded, and a line that is VER itself coming back (an echo) is passed
// over for the next one (10 s more). 1 when a line came: its characters up
// to the first NUL, CR or LF, at most 9 of them (a UTF-8 character is kept
// whole; a byte that begins none counts as one), become
// QMGen2_FirmwareVersionStr. -1 otherwise; the version text then keeps its
// previous content.
int QueryFirmwareVersion(void);

// How the panel and the log name COM<port>: the system's name and the
// number, "/dev/ttyUSB0 (COM3)", or "COM3" where the system calls it so.
std::string QMGen2_PortLabel(int port);

// The port list beside Connect (PANEL_PORT_CHOICE): "Automatic search",
// then, each time the list opens, the ports that exist (COM1 to COM50) as
// the system names them. A port chosen there is the one Connect tries,
// at the saved baud rate and then at 2400, instead of the search. While
// connected the list shows the port in use and, beside it, the baud rate
// and the firmware version (PANEL_CONNECTION_INFO).
int PortChoiceCallback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Start-up: the automatic search chosen, nothing connected shown.
void QMGen2_ConnectionStartUp(void);

// Dims Blank Calibration, Solution Calibration and Stop.
void DimCalibrationButtons(void);

// Only while QMGen2_DeviceConnected is 1: enables the two calibration
// buttons and dims Stop.
void EnableCalibrationButtonsIfConnected(void);
