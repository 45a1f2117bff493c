// CalibrationEvents.h - what a running calibration tells about itself, for
// whatever follows it (the live view of the readings, the calibration
// record). The procedures emit; listeners registered at start-up receive
// each event at once, on the user-interface thread. A listener must not
// call back into the calibration. This header is all that the listeners
// outside calibration/ (records/, console/) need of it.
#pragma once

#include <cstdint>

inline constexpr int QMGEN2_PROC_BLANK = 1;    // procedure number of the blank calibration
inline constexpr int QMGEN2_PROC_SOLUTION = 2; // any other number means the solution calibration

namespace calibration {

// The two procedures, and their procedure numbers (the events carry the number).
enum class Procedure { Blank, Solution };
constexpr int NumberOf(Procedure procedure) {
    return procedure == Procedure::Blank ? QMGEN2_PROC_BLANK : QMGEN2_PROC_SOLUTION;
}
constexpr Procedure ProcedureOf(int number) {
    return number == QMGEN2_PROC_BLANK ? Procedure::Blank : Procedure::Solution;
}

} // namespace calibration

// What a run is judged by. The blank calibration accepts readings of this or less.
inline constexpr uint32_t QMGEN2_BLANK_ACCEPTED = 30;
// The solution band's reach either side of the target, in counts.
inline constexpr uint32_t SOLUTION_BAND_HALF_WIDTH = 60;

enum CalibrationEventKind {
    CAL_EVENT_BEGIN,    // a procedure began
    CAL_EVENT_CURRENT,  // solution: the entered current was valid (current)
    CAL_EVENT_GB,       // solution: the device's blank value (value)
    CAL_EVENT_BAND,     // solution: target, lower, upper, centre computed
    CAL_EVENT_STEP,     // an acknowledged command ended (command, n, result)
    CAL_EVENT_READING,  // an RS reading was taken (value)
    CAL_EVENT_UNDONE,   // solution: the last step was undone; the device stands at the reading before it
                        // (value)
    CAL_EVENT_READBACK, // after the save was acknowledged, the device read back (each reading came as a
                        // CAL_EVENT_READING before it): readings, readingCount; value: their median,
                        // spread: highest less lowest
    CAL_EVENT_END,      // the procedure ended (outcome)
    CAL_EVENT_POPUP,    // a popup is about to tell the operator why the run cannot go on (text); the run
                        // fails with that message (outcome: as CAL_EVENT_END will carry it once the popup
                        // closes)
    CAL_EVENT_APPROACH, // solution: the approach the run takes, and again when the quick approach hands over
                        // to the stages (text: "as specified", "quick" or "quick, then as specified")
};

// How a run ended.
enum class CalibrationResult {
    Done,    // the device acknowledged the save and, read back, holds a reading in the band
    Failed,  // it ended before the save, the device did not save, or what it holds after the save is not in
             // the band (or could not be read back)
    Stopped, // the operator stopped it before the save went out
    Unknown, // the link was lost after the save went out: it may or may not have saved
};

inline constexpr int CAL_OUTCOME_MESSAGE_SIZE = 1000;
inline constexpr int CAL_OUTCOME_DEVICE_LINE_SIZE = 100;

// The outcome of one run, as the steps of the run found it. Produced once
// per run (calibration/CalibrationSteps.cpp) and carried by CAL_EVENT_END to
// the panel's followers, the record and the certificate.
struct CalibrationOutcome {
    CalibrationResult result = CalibrationResult::Failed;
    // What told the operator why: the done or stopped text, the failing
    // step's text, or the popup's message. NUL-terminated.
    char message[CAL_OUTCOME_MESSAGE_SIZE] = "";
    // The device's line that decided a failure (a refusal, a line that is no
    // reading), printable: non-printable bytes as \xHH, cut with "..." when
    // long; "" when no line of the device decided it.
    char deviceLine[CAL_OUTCOME_DEVICE_LINE_SIZE] = "";
};

inline constexpr int CAL_READBACK_READINGS = 3;

struct CalibrationEvent {
    CalibrationEventKind kind;
    int procedure;    // QMGEN2_PROC_BLANK or QMGEN2_PROC_SOLUTION
    uint8_t command;  // STEP: HOST_DEV_CMD_SDP, _IDP, _DDP or _SV
    int n;            // STEP: the payload sent
    int result;       // STEP: 1 acknowledged (or stopped), -1 failed
    uint32_t value;   // GB, READING, UNDONE, READBACK (the median)
    uint32_t spread;  // READBACK: highest less lowest reading
    int readingCount; // READBACK: readings taken (CAL_READBACK_READINGS when all came)
    uint32_t readings[CAL_READBACK_READINGS]; // READBACK: in the order taken
    float current;                            // CURRENT: mA as entered
    uint32_t target, lower, upper, centre;    // BAND
    CalibrationOutcome outcome;               // END
    const char *text;                         // POPUP: the popup's message; APPROACH: the approach
    int comPort;                              // BEGIN: the open COM port's number, 0 when none is open
    const char *firmware;     // BEGIN: the connected device's version (its own bytes); "" none
    const char *serialNumber; // BEGIN: the unit's serial number entered (file text); "" none
};

using CalibrationListener = void (*)(const CalibrationEvent &event);

// More than the program and a test's rig register.
inline constexpr int CAL_EVENTS_MAX_LISTENERS = 8;

namespace calibration {

// Registers a listener, once: a second registration of the same one, a
// null listener and one beyond CAL_EVENTS_MAX_LISTENERS are ignored.
void AddEventListener(CalibrationListener listener);
void RemoveEventListeners(void);

// Sends `event` to every listener, with `procedure` set to that of the
// running procedure (the one of the last CAL_EVENT_BEGIN).
void EmitEvent(CalibrationEvent event);

} // namespace calibration
