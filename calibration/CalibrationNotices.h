// CalibrationNotices.h - what the calibration shows the operator. The
// procedures write no panel themselves: the console installs these notices
// at start-up and puts them on its main panel (the message box, the
// popups, the controls that a run dims and enables). Before they are
// installed nothing shows.
//
// The indicators are the program state's (QMGen2_SetIndicator), and what a
// run reaches goes to its listeners as events (CalibrationEvents.h).
//
// User-interface thread only.
#pragma once

namespace calibration {

// The controls around a run.
enum class RunControls {
    Running,  // a procedure began: of the calibration controls only Stop is enabled
    Idle,     // it ended: both calibrations, QUIT and Disconnect enabled again, Stop dimmed
    Stopping, // Stop was pressed: Stop dimmed
};

struct Notices {
    void (*controls)(RunControls state) = nullptr;
    // The message box's whole content becomes `text` (with the line that
    // says what to do about it, where its cause is known).
    void (*message)(const char *text) = nullptr;
    // `text` goes on after what the message box holds.
    void (*append)(const char *text) = nullptr;
    // A modal popup; returns once the operator has closed it.
    void (*popup)(const char *title, const char *text) = nullptr;
};

// Start-up: the notices the calibration uses from now on.
void InstallNotices(const Notices &notices);

void ShowControls(RunControls state);
void ShowMessage(const char *text);
void AppendMessage(const char *text);
void ShowPopup(const char *title, const char *text);

} // namespace calibration
