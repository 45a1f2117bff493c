// CalibrationEvents.h - what a running calibration tells about itself, for
// whatever follows it (the live view of the readings, the calibration
// record). The procedures emit; listeners registered at start-up receive
// each event at once, on the user-interface thread. A listener must not
// call back into the calibration.
#pragma once

#include <cstdint>

enum CalibrationEventKind {
    CAL_EVENT_BEGIN,   // a procedure began
    CAL_EVENT_CURRENT, // solution: the entered current was valid (current)
    CAL_EVENT_GB,      // solution: the device's blank value (value)
    CAL_EVENT_BAND,    // solution: target, lower, upper, centre computed
    CAL_EVENT_STEP,    // an acknowledged command ended (command, n, result)
    CAL_EVENT_READING, // an RS reading was taken (value)
    CAL_EVENT_UNDONE,  // solution: the last step was undone; the device stands at the reading before it
                       // (value)
    CAL_EVENT_END,     // the procedure ended (outcome, text)
    CAL_EVENT_POPUP,   // a popup told the operator why the run cannot go on (text)
};

enum CalibrationOutcome { CAL_OUTCOME_DONE, CAL_OUTCOME_FAILED, CAL_OUTCOME_STOPPED };

struct CalibrationEvent {
    CalibrationEventKind kind;
    int procedure;                         // QMGEN2_PROC_BLANK or QMGEN2_PROC_SOLUTION
    uint8_t command;                       // STEP: HOST_DEV_CMD_SDP, _IDP, _DDP or _SV
    int n;                                 // STEP: the payload sent
    int result;                            // STEP: 1 acknowledged (or stopped), -1 failed
    uint32_t value;                        // GB, READING, UNDONE
    float current;                         // CURRENT: mA as entered
    uint32_t target, lower, upper, centre; // BAND
    CalibrationOutcome outcome;            // END
    const char *text;                      // END: the report text (done or stopped); nullptr after a failure
                                           // POPUP: the popup's message
};

using CalibrationListener = void (*)(const CalibrationEvent &event);

inline constexpr int CAL_EVENTS_MAX_LISTENERS = 4;

// Registers a listener (once; a second registration of the same one is
// ignored). Returns 1, or -1 when the table is full.
int CalibrationEvents_AddListener(CalibrationListener listener);
void CalibrationEvents_RemoveAllListeners(void);

// Sends `event` to every listener, with `procedure` set to that of the
// running procedure (the one of the last CAL_EVENT_BEGIN).
void CalibrationEvents_Emit(CalibrationEvent event);
