// BlankCalibration.cpp - the blank calibration: set the device up for a
// blank measurement, step its reading down to 30 counts or less with IDP=20,
// then make it save with SV=1.
#include "calibration/CalibrationSteps.h"
#include "calibration/QMGen2Calibration.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "programstate/QMGen2Texts.h"

#include <cstdint>

using namespace calibration;

namespace {

inline constexpr int blankStep = 20;

// The set-up requests, in the order the device needs them.
struct SetupStep {
    int (*send)(int n);
    int n;
};
const SetupStep blankSetup[] = {{SendSDPCommand, 2}, {SendIDPCommand, 64}, {SendSDPCommand, 1}};

Ending RunBlankCalibration(void) {
    AdjustTotals totals;
    uint32_t reading = 0;

    for (const SetupStep &step : blankSetup)
        if (step.send(step.n) != 1)
            return Ending::Failed;
    CalibrationPause(QMGEN2_SETUP_SETTLE_SECONDS);
    if (ReadRSValue(&reading) != 1)
        return Ending::Failed;
    if (QMGen2_StopRequest == 1)
        return Ending::Stopped;
    if (reading <= QMGEN2_BLANK_ACCEPTED)
        return Ending::Save;

    // The IDP=64 of the set-up does not count towards the limit.
    for (;;) {
        if (QMGen2_StopRequest == 1)
            return Ending::Stopped;
        if (SendIDPCommand(blankStep) != 1)
            return Ending::Failed;
        CountStep(&totals, Direction::Lower, blankStep);
        CalibrationPause(QMGEN2_SETTLE_SECONDS);
        if (ReadRSValue(&reading) != 1)
            return Ending::Failed;
        if (reading <= QMGEN2_BLANK_ACCEPTED)
            return Ending::Save;
        if (totals.idp >= QMGEN2_ADJUST_LIMIT) {
            ShowCalibrationErrorPopup();
            return Ending::Failed;
        }
    }
}

} // namespace

int DoBlankCalibrationButtonCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2) {
    (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
    if (event != EVENT_COMMIT)
        return 0;
    if (!BeginCalibration(Procedure::Blank, QMGEN2_TEXT_BLANK_WAITING)) {
        static_cast<void>(EndCalibration(Procedure::Blank, Ending::Failed));
        return 0;
    }
    // The run's outcome has gone to its listeners.
    static_cast<void>(EndCalibration(Procedure::Blank, RunBlankCalibration()));
    return 0;
}
