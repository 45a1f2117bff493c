// QMGen2State.h - the program-wide state: the operator's requests, the
// seconds counter, the main panel's handles, the connected and indicator
// flags, the firmware and message texts, and the message box.
//
// This layer sits right above the platform. The operator's requests and the
// indicators are written only through the functions here; the rest is plain
// data that the console writes at start-up and Connect. Nothing here calls
// upward.
#pragma once

#include "programstate/QuillmereGen2.h"

#include <cstdint>

// --- Operator requests and the clock (the device link reads them through the hooks start-up installs) ---
//
// The two requests and the indicators have one writer each: the functions
// below. Everyone else reads the flags through these names.

// 1 once QUIT was pressed (the QUIT callback and the close box); never reset
// while the program runs. Every wait of the device link ends when it is 1.
extern const int &QMGen2_QuitRequest;
// 1 after Stop Calibration; cleared by Connect, Disconnect and the start of
// each calibration. Waits end on it.
extern const int &QMGen2_StopRequest;

void QMGen2_RequestQuit(void);      // QUIT, the close box
void QMGen2_ClearQuitRequest(void); // start-up only
void QMGen2_RequestStop(void);      // Stop Calibration
void QMGen2_ClearStopRequest(void); // start-up, Connect, Disconnect, the start of a calibration

// One-second timer ticks since start-up; wraps at 2^32. Advanced only by the
// main panel's timer callback (console); read through the device link's
// time stamps, the program's only clock.
extern uint32_t systemSecondCount;

// The same as functions, for the device link's hooks that start-up installs:
// the clock, and 1 while the stop or quit request is set.
uint32_t QMGen2_Seconds(void);
int QMGen2_StopRequested(void);
int QMGen2_QuitRequested(void);

// --- The main panel (written by the console's start-up) -----------------

extern int QMGen2_PanelHandle;   // the main panel; every control call addresses it
extern int QMGen2_MenuBarHandle; // its menu bar

// 1 after a successful handshake (console: Connect), 0 after Disconnect.
// The calibrations refuse to run while it is 0.
extern int QMGen2_DeviceConnected;

// --- The calibration indicators ------------------------------------------

enum QMGen2Indicator { QMGEN2_INDICATOR_BLANK, QMGEN2_INDICATOR_SOLUTION };

// Sets an indicator: its stored colour and the LED's on-colour change
// together (colour 0xRRGGBB); while `blinking` is 1 each timer tick swaps it
// between white and green.
void QMGen2_SetIndicator(QMGen2Indicator indicator, int blinking, int colour);
// Both indicators white and still (start-up, Disconnect).
void QMGen2_ResetIndicators(void);
// One timer tick: every blinking indicator swaps between white and green.
void QMGen2_BlinkIndicators(void);

extern const int &QMGen2_BlankCalLedBlinking;    // 1 while the blank indicator blinks
extern const int &QMGen2_BlankCalLedColor;       // its current on-colour, 0xRRGGBB
extern const int &QMGen2_SolutionCalLedBlinking; // 1 while the solution indicator blinks
extern const int &QMGen2_SolutionCalLedColor;    // its current on-colour, 0xRRGGBB

// --- Texts --------------------------------------------------------------

// Characters of the version kept: a UTF-8 character (up to four bytes) or a
// byte that begins none counts as one.
inline constexpr int QMGEN2_FIRMWARE_VERSION_MAX = 9;
inline constexpr int QMGEN2_FIRMWARE_VERSION_SIZE =
    4 * QMGEN2_FIRMWARE_VERSION_MAX + 1; // bytes, NUL included
// The version the connected device gave at Connect (console writes it;
// About and the calibration record read it). NUL-terminated; its bytes are
// the device's and need not be valid UTF-8.
extern char QMGen2_FirmwareVersionStr[QMGEN2_FIRMWARE_VERSION_SIZE];
// The program's version: project(VERSION) of the top CMakeLists.txt.
extern const char QMGen2_SoftwareVersionStr[];

inline constexpr int QMGEN2_MESSAGE_TEXT_SIZE = 1000;
// Scratch text in which the calibration steps build their messages.
extern char QMGen2_MessageText[QMGEN2_MESSAGE_TEXT_SIZE];

// Replaces the whole content of the main panel's message box with `text`,
// and, where its cause is known, the line that says what to do under it
// (QMGEN2_WHAT_TO_DO). Every status text of the program goes through it.
void DisplayStatusMessage(const char *text);
// The same with `whatToDo` on the lines under `text` instead of the
// table's line (nullptr or "": none).
void DisplayStatusMessageAndWhatToDo(const char *text, const char *whatToDo);

// The line that says what to do about `text` (compared whole), nullptr when
// its cause is not known.
const char *QMGen2_WhatToDo(const char *text);

// A popup of `text` with the line that says what to do under it, where
// there is one; returns MessagePopup's result.
int QMGen2_MessagePopup(const char *title, const char *text);
