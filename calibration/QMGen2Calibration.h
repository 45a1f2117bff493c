// QMGen2Calibration.h - the blank and solution calibrations and the steps
// they share, run from their buttons' callbacks on the main panel.
#pragma once

#include "calibration/CalibrationEvents.h" // the procedure numbers

#include <cstdint>

extern int QMGen2_SelectedSDP; // the number last sent with SDP=; 2 at start-up

// Control callbacks of the calibration buttons (return 0; act on commit only).
int DoBlankCalibrationButtonCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2);
int DoSolutionCalibrationButtonCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                                        int eventData2);
int StopCalibrationButtonCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);

// The steps the two procedures are made of, and the solution calibration's
// arithmetic and last phase.
#include "calibration/CalibrationSteps.h"
#include "calibration/SolutionCalibration.h"
