// ProgramTexts.h - what the program shows, as the tests compare it: the
// operator's messages and the main panel's control table rows.
#pragma once

#include "programstate/QMGen2State.h"

#include <string>

inline constexpr char kSettingsFile[] = "QMGEN2_Test_Info.txt";

inline constexpr char kConnectedText[] = "Device is now connected";
inline constexpr char kConnectFailedText[] = "Error: Unable to connect to a device.";
inline constexpr char kCommFailureText[] = "Unable to communicate with QMG2 device.";
inline constexpr char kRsFailureText[] = "Unable to communicate with QM2 device.";
inline constexpr char kBlankDoneText[] = "Blank Calibration was done successfully.";
inline constexpr char kSolutionDoneText[] = "Solution Calibration was done successfully.";
inline constexpr char kBlankStoppedText[] = "Blank Calibration was stopped by the user.";
inline constexpr char kBlankWaitingText[] = "Blank Calibration...Please wait...";
inline constexpr char kLimitText[] = "Error when setting calibration values.";
inline constexpr char kInvalidEntryText[] = "Error: Solution Current string entered is invalid.";
inline constexpr char kRangeText[] = "Error: Solution Current is too high or too low.";

// What the operator is told of `text` in the message box or a popup: the
// text, and under it the line that says what to do where its cause is known.
inline std::string Told(const std::string &text) {
    const char *whatToDo = QMGen2_WhatToDo(text.c_str());
    return whatToDo != nullptr ? text + "\n" + whatToDo : text;
}

// The message box after a popup ended a run: the waiting text stays, and a
// line under it says that the run failed and why.
inline std::string AfterPopup(const std::string &waiting, const std::string &popupText) {
    const bool blank = waiting.rfind("Blank", 0) == 0;
    return waiting + (blank ? "\nBlank" : "\nSolution") + " Calibration failed: " + popupText;
}

// The message box as a test compares it with Told(): a failed search's own
// lines under its message (what it tried, what to do) left out; the
// connection's tests look at them.
inline std::string ToldNow(const std::string &messages) {
    return messages.rfind(std::string(kConnectFailedText) + "\n", 0) == 0 ? std::string(kConnectFailedText)
                                                                          : messages;
}

// Rows of the main panel's control table, "Disconnect Connect Led Blank
// Solution Stop Quit": "on" or "dim" each, the LED's value 0 or 1.
inline const std::string kStartUpState = "dim on 0 dim dim dim on";
inline const std::string kSearchingState = "dim dim 0 dim dim dim on";
inline const std::string kConnectedState = "on dim 1 on on dim on";
inline const std::string kNotConnectedState = "dim on 0 dim dim dim on";
inline const std::string kCalibrationRunning = "dim dim 1 dim dim on dim";
inline const std::string kStopPressed = "dim dim 1 dim dim dim dim";
inline const std::string kCalibrationEnded = "on dim 1 on on dim on";
