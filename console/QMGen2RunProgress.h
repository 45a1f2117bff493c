// QMGen2RunProgress.h - the line beside Stop Calibration
// (PANEL_RUN_PROGRESS): while a calibration runs, its procedure, the
// approach it takes (the solution calibration's, as it changes when the
// quick approach hands over), the time since it began (minutes:seconds,
// counted in the one-second timer's ticks) and the number of the step the
// chart shows last (its readings count from step 0); after it ends, the
// same as it ended. Before the first run, and after Station Details saved, the
// approach the next solution calibration takes.
#pragma once

#include "calibration/CalibrationEvents.h"

// Start-up, and after Station Details saved: the next run's approach
// (nothing changes while a run is shown).
void QMGen2RunProgress_ShowApproach(void);

// Calibration listener. Register at start-up.
void QMGen2RunProgress_OnCalibrationEvent(const CalibrationEvent &event);

// One tick of the one-second timer.
void QMGen2RunProgress_Tick(void);
