// QMGen2Main.h - the console's chief header: program-wide globals, the
// message box and the callbacks that the resource files bind by name.
#pragma once

#include "QMGen2Flags.h"
#include "QuillmereGen2.h"

extern int QMGen2_PanelHandle;   // the main panel
extern int QMGen2_MenuBarHandle; // its menu bar
extern int QMGen2_DeviceConnected; // 1 after a successful handshake, 0 after Disconnect

extern int QMGen2_BlankCalLedBlinking;    // 1 while the blank indicator blinks
extern int QMGen2_BlankCalLedColor;       // its current on-colour, 0xRRGGBB
extern int QMGen2_SolutionCalLedBlinking; // 1 while the solution indicator blinks
extern int QMGen2_SolutionCalLedColor;    // its current on-colour, 0xRRGGBB

inline constexpr int QMGEN2_FIRMWARE_VERSION_MAX = 9;
extern char QMGen2_FirmwareVersionStr[QMGEN2_FIRMWARE_VERSION_MAX + 1]; // last version read
extern const char QMGen2_SoftwareVersionStr[];                          // "1.40"

inline constexpr int QMGEN2_MESSAGE_TEXT_SIZE = 1000;
extern char QMGen2_MessageText[QMGEN2_MESSAGE_TEXT_SIZE]; // scratch text of the calibration steps

// Replaces the whole content of the message box with `text`.
void DisplayStatusMessage(const char *text);

// Control callbacks (return 0).
int QuitCallback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int SecondTimerCallback(int panel, int control, int event, void *callbackData, int eventData1,
                        int eventData2);

// The program: start-up, event loop, shutdown. Returns the exit code
// (0 normal end or another instance runs; -1 start-up failed).
int QMGen2_Main(int argc, char *argv[]);

// The three stages of QMGen2_Main, separately callable so that tests can run
// the program's start-up and shutdown around callbacks they drive themselves.
// QMGen2_StartUp returns 1 when the panel is up and the event loop may run,
// 0 when another instance runs (exit code 0), -1 on failure (exit code -1).
int QMGen2_StartUp(int argc, char *argv[]);
// Closes the port, discards the panel. Returns 0.
int QMGen2_ShutDown(void);
