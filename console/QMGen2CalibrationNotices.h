// QMGen2CalibrationNotices.h - the calibration on the main panel: what its
// notices show (calibration/CalibrationNotices.h), and the stored solution
// current in its entry at start-up.
#pragma once

// Start-up: the calibration's texts, popups and control changes go on the
// main panel from now on.
void QMGen2CalibrationNotices_Install(void);

// Start-up: shows the stored solution current in PANEL_SOLUTION_CURRENT
// ("%1.2f" of the stored thousandths); leaves the entry alone when it cannot
// be read. This is the program's first access to the settings file.
void QMGen2_ShowStoredSolutionCurrent(void);
