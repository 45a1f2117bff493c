// QMGen2RunProgress.cpp - the running calibration's progress line.
//
// Invariant: while `running`, `begun` is the seconds count of the run's
// CAL_EVENT_BEGIN and `readings` the readings taken since: the chart has a
// point for each, numbered from 0, so the step shown is the last point's.
#include "console/QMGen2RunProgress.h"

#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "programstate/QMGen2Texts.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cstdio>

namespace {

bool running = false;
int procedure = 0;
uint32_t begun = 0;
int readings = 0;
const char *approach = QMGEN2_TEXT_APPROACH_AS_SPECIFIED;

const char *NextApproach() {
    return QMGEN2_Test_Info_GetApproachQuick() == 1 ? QMGEN2_TEXT_APPROACH_QUICK
                                                    : QMGEN2_TEXT_APPROACH_AS_SPECIFIED;
}

void Show() {
    const uint32_t seconds = systemSecondCount - begun; // modulo 2^32, right across the wrap
    char elapsed[24];
    std::snprintf(elapsed, sizeof elapsed, "%u:%02u", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
    char text[sizeof QMGEN2_TEXT_PROGRESS_SOLUTION + 64];
    const int step = readings > 0 ? readings - 1 : 0;
    if (procedure == QMGEN2_PROC_BLANK)
        std::snprintf(text, sizeof text, QMGEN2_TEXT_PROGRESS_BLANK, elapsed, step);
    else
        std::snprintf(text, sizeof text, QMGEN2_TEXT_PROGRESS_SOLUTION, approach, elapsed, step);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_RUN_PROGRESS, text);
}

} // namespace

void QMGen2RunProgress_ShowApproach(void) {
    if (running)
        return;
    char text[sizeof QMGEN2_TEXT_PROGRESS_IDLE + 32];
    std::snprintf(text, sizeof text, QMGEN2_TEXT_PROGRESS_IDLE, NextApproach());
    SetCtrlVal(QMGen2_PanelHandle, PANEL_RUN_PROGRESS, text);
}

void QMGen2RunProgress_OnCalibrationEvent(const CalibrationEvent &event) {
    switch (event.kind) {
    case CAL_EVENT_BEGIN:
        running = true;
        procedure = event.procedure;
        begun = systemSecondCount;
        readings = 0;
        approach = NextApproach();
        break;
    case CAL_EVENT_APPROACH:
        approach = event.text != nullptr ? event.text : approach;
        break;
    case CAL_EVENT_READING:
        readings++;
        break;
    case CAL_EVENT_END:
        Show();
        running = false;
        return;
    default:
        return;
    }
    Show();
}

void QMGen2RunProgress_Tick(void) {
    if (running)
        Show();
}
