// CalibrationSteps.h - the steps that the blank and the solution calibration
// are made of: the control bracket, the device requests, the timed pause,
// the three ways a procedure ends and the limit popup.
//
// The steps under their own names (SendSDPCommand, ReadRSValue, ...) keep
// their conventions: a procedure number picks the indicator and the texts
// (QMGEN2_PROC_BLANK the blank calibration, any other number the solution
// calibration), and request steps return 1 (go on) or -1 (failed; the step
// has already put its text into the message box). A stop request never
// makes a step fail: the step returns 1 as soon as the command in progress
// has gone out, and the procedure decides at its own stop tests what
// follows. What the procedures add of their own is in namespace
// calibration: the procedure as calibration::Procedure, results as enum
// classes.
//
// What the steps show the operator (the message box, popups, the controls
// around a run) goes through the console's notices (CalibrationNotices.h).
//
// Readings and GB values are unsigned 32-bit counts; pauses count in ticks of
// the one-second timer.
#pragma once

#include "calibration/CalibrationEvents.h" // QMGEN2_BLANK_ACCEPTED, calibration::Procedure

#include <cstdint>
#include <optional>

// The controls of a running procedure (calibration::RunControls::Running):
// PANEL_BLANK_CAL and PANEL_SOLUTION_CAL dimmed, PANEL_STOP_CAL enabled,
// PANEL_QUIT and PANEL_DISCONNECT dimmed, in this order.
void DimControlsForCalibration(void);
// The reverse (RunControls::Idle): both calibration buttons, QUIT and
// Disconnect enabled, Stop dimmed.
void RestoreControlsAfterCalibration(void);

// SDP=n. Remembers n in QMGen2_SelectedSDP first. 1 or -1.
int SendSDPCommand(int n);
// IDP=n (lowers the reading by n steps). 1 or -1.
int SendIDPCommand(int n);
// DDP=n (raises the reading by n steps). 1 or -1.
int SendDDPCommand(int n);
// SV=procedure and the reports of the procedure number: calibration::Save
// with that number as the payload. 1 after the done or stopped report, -1
// otherwise.
int SendSVCommand(int procedure);

// How many times the device is read back after its save, one after the
// other, and the ticks of silence expected after the save's acknowledgement
// before the first read (the device's moment to settle after saving).
inline constexpr int QMGEN2_READ_BACKS = 3;
inline constexpr int QMGEN2_READ_BACK_PAUSE = 1;
// The pause after every adjustment, for the reading to settle, and after
// the set-up's last SDP= (seconds).
inline constexpr int QMGEN2_SETTLE_SECONDS = 4;
inline constexpr int QMGEN2_SETUP_SETTLE_SECONDS = 5;

// A failed request step names what failed: the communication text after
// its attempts ran out, or, when a line of the device decided it (a
// refusal, a line that is no reading, a line that answers no request), a
// text that quotes that line.
//
// RS into *reading. 1 with the reading; 1 with *reading unchanged when the
// stop request is 1; -1 with *reading = 0 when the device never answered
// with a reading.
int ReadRSValue(uint32_t *reading);
// GB (the device's blank value) into *gb; results as ReadRSValue.
int ReadGBValue(uint32_t *gb);

// Keeps the panel alive for `seconds` ticks plus the part of a tick already
// begun, or until a quit or stop request. Received bytes stay in the receive
// ring for the next wait. Always 1.
int CalibrationPause(int seconds);

// Failed report: the indicator turns red and stops blinking; the message box
// keeps what the failing step or the popup left there.
void ReportCalibrationFailure(int procedure);
// Stopped report: the procedure's stopped text, the indicator white, not blinking.
void ReportCalibrationStopped(int procedure);
// The adjustment limit popup ("Calibration Error Message").
void ShowCalibrationErrorPopup(void);

// The IDP/DDP totals of one run: a step of k adds k to its own total and
// takes k off the other one, which does not fall below 0. A total of
// QMGEN2_ADJUST_LIMIT or more is the adjustment limit.
inline constexpr int QMGEN2_ADJUST_LIMIT = 70;

// The most bytes of a unit's serial number.
inline constexpr int QMGEN2_SERIAL_NUMBER_MAX = 100;

// The main panel's serial number entry without its surrounding spaces and
// tabs, into `to` (QMGEN2_SERIAL_NUMBER_MAX + 1 bytes): 1 when it keeps the
// file-text rule (GEN_UTIL_CheckFileText) and its length, 0 when empty, -1
// (`to` emptied) when it does not.
int ReadSerialNumberEntry(char *to);

namespace calibration {

// Start of a procedure: DimControlsForCalibration, `waitingText` into the
// message box, its indicator green and blinking, the stop request cleared;
// the begin event names the unit's serial number entered. Returns true; or
// false when the serial number is not acceptable, or missing while the
// station requires one: the message box then says why and the caller ends
// the run as failed before any step.
[[nodiscard]] bool BeginCalibration(Procedure procedure, const char *waitingText);

// The readings a run accepts, lower..upper, both included; the save is
// judged by it. BeginCalibration sets the blank's 0..QMGEN2_BLANK_ACCEPTED;
// the solution calibration sets its band once it is known.
void SetAcceptanceBand(uint32_t lower, uint32_t upper);

// A step of the procedure itself failed: `text` into the message box, and
// it is the run's message.
void FailCalibrationStep(const char *text);

// A modal popup that ends the run: its text is what tells why.
void ShowCalibrationPopup(const char *title, const char *text);

// The number SV= carries: the setting last selected with SDP=
// (QMGen2_SelectedSDP). The blank's set-up ends with SDP=1 and the
// solution's with SDP=2, so each run saves the setting it adjusted.
[[nodiscard]] int SavePayload(void);

// The save: SV=payload, and the report of `procedure`. Gives the stopped
// report when the stop request is 1 on entry (then nothing is sent). Once
// SV= is sent a stop no longer interrupts it, nor the read-back that
// follows: after the acknowledgement the device must stay silent for
// QMGEN2_READ_BACK_PAUSE ticks (any line then contradicts the save) and is
// then read back QMGEN2_READ_BACKS times; the done report only when every
// read-back reading lies in the run's acceptance band (SetAcceptanceBand).
// Done or Stopped after their report. Failed without a report (the caller
// gives the failed report; the message names what the device holds, or the
// line that contradicted the save). Unknown, with its report, when the link
// was lost after SV= went out.
[[nodiscard]] CalibrationResult Save(Procedure procedure, int payload);

// Which way a step moves the reading: DDP= raises it, IDP= lowers it.
enum class Direction { Raise, Lower };

// Raise when `reading` lies below `aim`, else Lower.
constexpr Direction Towards(uint32_t reading, uint32_t aim) {
    return reading < aim ? Direction::Raise : Direction::Lower;
}
constexpr Direction Opposite(Direction dir) {
    return dir == Direction::Raise ? Direction::Lower : Direction::Raise;
}

// What a step of our own tells the procedure: go on (done, or cut short by
// a stop request), or failed (its text is shown).
enum class StepResult { GoOn, Failed };

// The request step of `dir` with payload n: SendDDPCommand or SendIDPCommand.
[[nodiscard]] StepResult SendStep(Direction dir, int n);

struct AdjustTotals {
    int idp = 0;
    int ddp = 0;
    // The total of the direction: DDP when raising, IDP when lowering.
    [[nodiscard]] int Of(Direction dir) const { return dir == Direction::Raise ? ddp : idp; }
    // Either total at the limit or past it.
    [[nodiscard]] bool AtLimit() const { return idp >= QMGEN2_ADJUST_LIMIT || ddp >= QMGEN2_ADJUST_LIMIT; }
};
// Counts a step of k in `dir`.
void CountStep(AdjustTotals *totals, Direction dir, int k);

// How a procedure ends: through the save (Save(procedure, savePayload),
// SavePayload() as the save goes out when none is given; then the failed
// report when it failed), or with the failed or the stopped
// report. After a failed report that followed a popup, a line under the
// waiting text says that the run failed and why. The run's outcome
// (CalibrationEvents.h) then goes to every listener with CAL_EVENT_END; the
// answers still coming to requests that a stop cut short are collected
// (comm::CollectStoppedAnswers), and the controls are restored. The result
// is the outcome's.
enum class Ending { Save, Failed, Stopped };
[[nodiscard]] CalibrationResult EndCalibration(Procedure procedure, Ending ending,
                                               std::optional<int> savePayload = std::nullopt);

} // namespace calibration
