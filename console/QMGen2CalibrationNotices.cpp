// QMGen2CalibrationNotices.cpp - the calibration's notices on the main panel.
#include "console/QMGen2CalibrationNotices.h"

#include "calibration/CalibrationNotices.h"
#include "calibration/SolutionCurrent.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "testinfo/QMGen2TestInfo.h"

namespace {

// Routes the calibration's control changes, texts and popups to the main panel, and fills in the
// stored solution current at start-up. QMGen2CalibrationNotices_Install hands over four functions,
// through which the calibration then reaches the panel. SetRunControls and AddToMessageBox read
// QMGen2_PanelHandle at each call, so the panel must be loaded before they run.
struct InputModeStep {
    int control;
    int running; // input mode while a procedure runs
};

// The order is that in which the controls change.
const InputModeStep calibrationControls[] = {
    {PANEL_BLANK_CAL, INPUT_DIMMED}, {PANEL_SOLUTION_CAL, INPUT_DIMMED}, {PANEL_STOP_CAL, INPUT_ENABLED},
    {PANEL_QUIT, INPUT_DIMMED},      {PANEL_DISCONNECT, INPUT_DIMMED},
};

void SetRunControls(calibration::RunControls state) {
    // Stopping dims only the Stop button and returns early; the other controls keep the modes they
    // had.
    if (state == calibration::RunControls::Stopping) {
        SetInputMode(QMGen2_PanelHandle, PANEL_STOP_CAL, INPUT_DIMMED);
        return;
    }
    const bool running = state == calibration::RunControls::Running;
    // A state other than Running inverts the table: PANEL_QUIT, dimmed during a run, is enabled
    // again, and PANEL_STOP_CAL is dimmed.
    for (const InputModeStep &step : calibrationControls)
        SetInputMode(QMGen2_PanelHandle, step.control,
                     running                        ? step.running
                     : step.running == INPUT_DIMMED ? INPUT_ENABLED
                                                    : INPUT_DIMMED);
}

void AddToMessageBox(const char *text) {
    SetCtrlVal(QMGen2_PanelHandle, PANEL_MESSAGES, text);
}

void RunPopup(const char *title, const char *text) {
    QMGen2_MessagePopup(title, text);
}

} // namespace

void QMGen2CalibrationNotices_Install(void) {
    calibration::Notices notices;
    notices.controls = SetRunControls;
    notices.message = DisplayStatusMessage;
    notices.append = AddToMessageBox;
    notices.popup = RunPopup;
    calibration::InstallNotices(notices);
}

void QMGen2_ShowStoredSolutionCurrent(void) {
    int thousandths = 0;
    const char *text = nullptr;
    // Returning here keeps the initial 0 from being shown as a current after a failed read.
    if (QMGEN2_Test_Info_GetItemValue(QMGEN2_TEST_INFO_SOLUTION_CURRENT, &thousandths, &text) != 1)
        return;
    char shown[calibration::SOLUTION_CURRENT_TEXT_SIZE];
    calibration::SolutionCurrent::FromThousandths(thousandths).Text(shown);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT, shown);
}
