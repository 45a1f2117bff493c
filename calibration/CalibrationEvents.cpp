// CalibrationEvents.cpp - the listener table of the calibration's events.
#include "calibration/CalibrationEvents.h"

namespace {

CalibrationListener listeners[CAL_EVENTS_MAX_LISTENERS];
int listenerCount = 0;
int runningProcedure = 0;

} // namespace

int CalibrationEvents_AddListener(CalibrationListener listener) {
    for (int i = 0; i < listenerCount; ++i)
        if (listeners[i] == listener)
            return 1;
    if (listener == nullptr || listenerCount == CAL_EVENTS_MAX_LISTENERS)
        return -1;
    listeners[listenerCount++] = listener;
    return 1;
}

void CalibrationEvents_RemoveAllListeners(void) {
    listenerCount = 0;
}

void CalibrationEvents_Emit(CalibrationEvent event) {
    if (event.kind == CAL_EVENT_BEGIN)
        runningProcedure = event.procedure;
    else
        event.procedure = runningProcedure;
    for (int i = 0; i < listenerCount; ++i)
        listeners[i](event);
}
