// QMGen2CalibrationView.h - the live view of a calibration on the main panel: the
// chart PANEL_READING_CHART and the status line PANEL_READING_STATUS under
// it, fed from the calibration's events (CalibrationEvents.h).
//
// Chart (PlotChartItem): cleared when a procedure begins; every RS reading
// becomes a point at the next step number (0 for the first), labelled with
// the command acknowledged last before it ("SDP=2" before the first
// reading, then "DDP=20", "IDP=1", ...; "" when none came between two
// readings). Solution: the target as its line, the acceptance band from
// lower to upper as its shaded area, both from the band event. Blank: no
// target exists, so there is no target line; the band is 0 to 30, the
// readings that count as blank. After the end the chart keeps the run until
// the next procedure begins.
//
// Status line (SetCtrlVal on the text control), rewritten at each event
// that changes it: the command of the step in progress, the latest reading
// and the target, joined by ", ", each once it is known: "DDP=20, reading
// 612, target 672"; the blank calibration shows "limit 30" in place of the
// target. Emptied when a solution calibration begins; kept after the end.
//
// Nothing here talks to the device or changes what the calibration does;
// results of the toolkit calls are ignored (a panel without the two
// controls simply shows nothing).
#pragma once

#include "calibration/CalibrationEvents.h"

// The listener; start-up registers it with calibration::AddEventListener.
void QMGen2CalibrationView_OnEvent(const CalibrationEvent &event);
