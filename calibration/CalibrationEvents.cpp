// CalibrationEvents.cpp - the listener table of the calibration's events.
#include "calibration/CalibrationEvents.h"

namespace {

CalibrationListener listeners[CAL_EVENTS_MAX_LISTENERS];
int listenerCount = 0;
// Zero until the first CAL_EVENT_BEGIN, and kept after CAL_EVENT_END until the next run begins.
int runningProcedure = 0;

} // namespace

namespace calibration {

void AddEventListener(CalibrationListener listener) {
    for (int i = 0; i < listenerCount; ++i)
        if (listeners[i] == listener)
            return;
    if (listener == nullptr || listenerCount == CAL_EVENTS_MAX_LISTENERS)
        return;
    listeners[listenerCount++] = listener;
}

void RemoveEventListeners(void) {
    // The old pointers stay in the table, but no loop reads past the count; the next registration
    // overwrites slot 0.
    listenerCount = 0;
}

void EmitEvent(CalibrationEvent event) {
    if (event.kind == CAL_EVENT_BEGIN)
        runningProcedure = event.procedure;
    else
        event.procedure = runningProcedure;
    // Listeners run one after another in the order they registered, so a slow one delays the rest
    // and the emitter.
    for (int i = 0; i < listenerCount; ++i)
        listeners[i](event);
}

} // namespace calibration
