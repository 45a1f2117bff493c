// CalibrationSteps.cpp - the steps shared by the blank and the solution
// calibration.
//
// The device exchanges themselves (attempts, waits, ACK search) live in
// comm/DeviceCommands; they show nothing, so each step here puts the
// operator's text into the message box when its exchange fails.
#include "calibration/CalibrationSteps.h"

#include "calibration/CalibrationEvents.h"
#include "calibration/CalibrationNotices.h"
#include "calibration/QMGen2Calibration.h"
#include "comm/DeviceCommands.h"
#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"
#include "genutil/GenUtil.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "programstate/QMGen2Texts.h"
#include "testinfo/QMGen2TestInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int QMGen2_SelectedSDP = 2;

using namespace calibration;

namespace {

const char *const commFailureText = QMGEN2_TEXT_COMM_FAILURE;
const char *const rsFailureText = QMGEN2_TEXT_RS_FAILURE;

// What the reports act on, per procedure.
struct ProcedureReport {
    QMGen2Indicator indicator;
    const char *doneText;
    const char *stoppedText;
    const char *failedLine; // after a popup: the line that says the run failed, and why (%s)
};

const ProcedureReport blankReport = {QMGEN2_INDICATOR_BLANK, QMGEN2_TEXT_BLANK_DONE,
                                     QMGEN2_TEXT_BLANK_STOPPED, QMGEN2_TEXT_BLANK_FAILED_LINE};
const ProcedureReport solutionReport = {QMGEN2_INDICATOR_SOLUTION, QMGEN2_TEXT_SOLUTION_DONE,
                                        QMGEN2_TEXT_SOLUTION_STOPPED, QMGEN2_TEXT_SOLUTION_FAILED_LINE};

const ProcedureReport &ReportOf(Procedure procedure) {
    return procedure == Procedure::Blank ? blankReport : solutionReport;
}

// The outcome of the run in progress. BeginCalibration clears it; a failing
// step or popup leaves its message here, and the report that ends the run
// sets the result.
CalibrationOutcome outcome;
// Whether a popup told why the run cannot go on; the message box then
// still holds the waiting text.
bool popupEnded = false;

// The readings that the run in progress accepts.
uint32_t acceptLower = 0;
uint32_t acceptUpper = QMGEN2_BLANK_ACCEPTED;

void CopyText(char *to, size_t size, const char *from) {
    std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

// A step failed: its text is what tells the operator why.
void NoteFailure(const char *message, const char *deviceLine = "") {
    CopyText(outcome.message, sizeof outcome.message, message);
    CopyText(outcome.deviceLine, sizeof outcome.deviceLine, deviceLine);
}

// The text of an exchange that a line of the device decided (a refusal, a
// line that is no reading, a line nobody asked for), into QMGen2_MessageText;
// nullptr for the other endings, whose texts are the steps' own.
const char *DeviceLineText(const comm::DeviceExchange &x) {
    const char *format = x.answer == comm::Answer::Refused       ? QMGEN2_TEXT_DEVICE_REFUSED
                         : x.answer == comm::Answer::NotAReading ? QMGEN2_TEXT_NOT_A_READING
                         : x.answer == comm::Answer::Unasked     ? QMGEN2_TEXT_UNASKED_LINE
                                                                 : nullptr;
    if (format == nullptr)
        return nullptr;
    std::snprintf(QMGen2_MessageText, sizeof QMGen2_MessageText, format, x.command, x.line);
    return QMGen2_MessageText;
}

// A failed exchange: its text into the message box and the outcome; -1.
int FailExchange(const comm::DeviceExchange &x, const char *ownText) {
    const char *text = DeviceLineText(x);
    NoteFailure(text != nullptr ? text : ownText, text != nullptr ? x.line : "");
    ShowMessage(outcome.message);
    return -1;
}

// "672" for one reading, "672 (671, 672, 674)" for several.
void DescribeReadings(const uint32_t *readings, int count, uint32_t median, char *out, size_t size) {
    int used = std::snprintf(out, size, "%u", median);
    for (int i = 0; count > 1 && i < count && used >= 0 && static_cast<size_t>(used) < size; ++i)
        used += std::snprintf(out + used, size - static_cast<size_t>(used), "%s%u%s", i == 0 ? " (" : ", ",
                              readings[i], i + 1 == count ? ")" : "");
}

// A line of the device after the save's acknowledgement, when it was asked
// nothing or only to be read back: the save is not confirmed.
bool ContradictedSave(const comm::DeviceExchange &save, const comm::DeviceExchange &x) {
    std::snprintf(QMGen2_MessageText, sizeof QMGen2_MessageText, QMGEN2_TEXT_AFTER_SAVE_LINE, save.command,
                  x.line);
    NoteFailure(QMGen2_MessageText, x.line);
    ShowMessage(outcome.message);
    return false;
}

// After the save's acknowledgement: what the device holds now. Whether every
// reading lies in the acceptance band; when not, the reason is shown and noted.
bool ReadBackAfterSave(const comm::DeviceExchange &save) {
    comm::DeviceExchange x;
    if (comm::ListenAfterSave(QMGEN2_READ_BACK_PAUSE, &x) != comm::Answer::Answered)
        return ContradictedSave(save, x);
    CalibrationEvent back{};
    back.kind = CAL_EVENT_READBACK;
    for (int i = 0; i < QMGEN2_READ_BACKS; ++i) {
        uint32_t reading = 0;
        if (!comm::GoesOn(comm::NumericRead(HOST_DEV_CMD_RS, &reading, &x, comm::StopRule::ThroughSave))) {
            // RS is never answered with a refusal or a stray line: such a
            // line (an ERR that came a moment late) contradicts the save.
            if (x.line[0] != '\0')
                return ContradictedSave(save, x);
            std::snprintf(QMGen2_MessageText, sizeof QMGen2_MessageText, QMGEN2_TEXT_NOT_READ_BACK,
                          QMGEN2_TEXT_RS_FAILURE);
            NoteFailure(QMGen2_MessageText);
            ShowMessage(outcome.message);
            return false;
        }
        back.readings[back.readingCount++] = reading;
        CalibrationEvent each{};
        each.kind = CAL_EVENT_READING;
        each.value = reading;
        EmitEvent(each); // taken through a stop: always a reading of the device
    }
    uint32_t sorted[QMGEN2_READ_BACKS];
    std::copy(back.readings, back.readings + QMGEN2_READ_BACKS, sorted);
    std::sort(sorted, sorted + QMGEN2_READ_BACKS);
    const uint32_t lowest = sorted[0];
    const uint32_t highest = sorted[QMGEN2_READ_BACKS - 1];
    back.value = sorted[QMGEN2_READ_BACKS / 2];
    back.spread = highest - lowest;
    EmitEvent(back);
    // Readings that straddle an edge of the band are not in it.
    if (lowest >= acceptLower && highest <= acceptUpper)
        return true;
    char readings[96];
    DescribeReadings(back.readings, back.readingCount, back.value, readings, sizeof readings);
    std::snprintf(QMGen2_MessageText, sizeof QMGen2_MessageText, QMGEN2_TEXT_NOT_IN_BAND_AFTER_SAVE, readings,
                  acceptLower, acceptUpper);
    NoteFailure(QMGen2_MessageText);
    ShowMessage(outcome.message);
    return false;
}

// The end of the run: the result and the message it gives, and the panel's
// indicator for it (green done, red failed or unknown, white stopped).
void Conclude(Procedure procedure, CalibrationResult result, const char *message) {
    static const int colourOf[] = {VAL_GREEN, VAL_RED, VAL_WHITE, VAL_RED}; // by CalibrationResult
    outcome.result = result;
    if (message != nullptr)
        CopyText(outcome.message, sizeof outcome.message, message);
    QMGen2_SetIndicator(ReportOf(procedure).indicator, 0, colourOf[static_cast<int>(result)]);
}

void ReportFailed(Procedure procedure) {
    Conclude(procedure, CalibrationResult::Failed, nullptr);
}

void ReportStopped(Procedure procedure) {
    const char *stopped = ReportOf(procedure).stoppedText;
    ShowMessage(stopped);
    Conclude(procedure, CalibrationResult::Stopped, stopped);
}

int AcknowledgedStep(uint8_t code, int n, comm::DeviceExchange *x) {
    const int result = comm::GoesOn(comm::AcknowledgedExchange(code, n, x)) ? 1 : -1;
    CalibrationEvent step{};
    step.kind = CAL_EVENT_STEP;
    step.command = code;
    step.n = n;
    step.result = result;
    EmitEvent(step);
    if (result == 1)
        return 1;
    if (x->answer == comm::Answer::LinkLost)
        return -1; // the caller reports: nobody knows whether the device saved
    return FailExchange(*x, commFailureText);
}

// A value read from the device, unless the read ended on a stop request
// (the value is then the caller's old one).
void EmitValue(CalibrationEventKind kind, uint32_t value) {
    if (QMGen2_StopRequest == 1)
        return;
    CalibrationEvent event{};
    event.kind = kind;
    event.value = value;
    EmitEvent(event);
}

} // namespace

void DimControlsForCalibration(void) {
    ShowControls(RunControls::Running);
}

void RestoreControlsAfterCalibration(void) {
    ShowControls(RunControls::Idle);
}

int SendSDPCommand(int n) {
    QMGen2_SelectedSDP = n;
    comm::DeviceExchange x;
    return AcknowledgedStep(HOST_DEV_CMD_SDP, n, &x);
}

int SendIDPCommand(int n) {
    comm::DeviceExchange x;
    return AcknowledgedStep(HOST_DEV_CMD_IDP, n, &x);
}

int SendDDPCommand(int n) {
    comm::DeviceExchange x;
    return AcknowledgedStep(HOST_DEV_CMD_DDP, n, &x);
}

int SendSVCommand(int procedure) {
    const CalibrationResult saved = Save(ProcedureOf(procedure), procedure);
    return saved == CalibrationResult::Done || saved == CalibrationResult::Stopped ? 1 : -1;
}

int ReadRSValue(uint32_t *reading) {
    comm::DeviceExchange x;
    if (comm::GoesOn(comm::NumericRead(HOST_DEV_CMD_RS, reading, &x))) {
        EmitValue(CAL_EVENT_READING, *reading);
        return 1;
    }
    if (DeviceLineText(x) != nullptr)
        return FailExchange(x, nullptr);
    NoteFailure(rsFailureText);
    std::snprintf(QMGen2_MessageText, sizeof QMGen2_MessageText, "%s", rsFailureText);
    ShowMessage(QMGen2_MessageText);
    return -1;
}

int ReadGBValue(uint32_t *gb) {
    comm::DeviceExchange x;
    if (comm::GoesOn(comm::NumericRead(HOST_DEV_CMD_GB, gb, &x))) {
        EmitValue(CAL_EVENT_GB, *gb);
        return 1;
    }
    return FailExchange(x, commFailureText);
}

int CalibrationPause(int seconds) {
    const uint32_t stamp = TakeSystemTimeStamp();
    const uint32_t ticks = seconds > 0 ? static_cast<uint32_t>(seconds) : 0;
    // Sleeps in the event loop: the next tick, a click or serial bytes wake it.
    // Serial bytes only go into the receive ring; no line is assembled here.
    while (IsSystemTimerExpired(stamp, ticks) == 0 && QMGen2_QuitRequest != 1 && QMGen2_StopRequest != 1)
        WaitForSystemEvents();
    return 1;
}

void ReportCalibrationFailure(int procedure) {
    ReportFailed(ProcedureOf(procedure));
}

void ReportCalibrationStopped(int procedure) {
    ReportStopped(ProcedureOf(procedure));
}

void ShowCalibrationErrorPopup(void) {
    ShowCalibrationPopup(QMGEN2_TEXT_LIMIT_TITLE, QMGEN2_TEXT_LIMIT);
}

int ReadSerialNumberEntry(char *to) {
    char entry[2 * QMGEN2_SERIAL_NUMBER_MAX + 2] = "";
    to[0] = '\0';
    if (GetCtrlVal(QMGen2_PanelHandle, PANEL_SERIAL_NUMBER, entry, sizeof entry) < 0)
        return 0;
    const size_t lead = std::strspn(entry, " \t");
    size_t length = std::strlen(entry + lead);
    while (length > 0 && (entry[lead + length - 1] == ' ' || entry[lead + length - 1] == '\t'))
        --length;
    entry[lead + length] = '\0';
    if (length == 0)
        return 0;
    if (length > static_cast<size_t>(QMGEN2_SERIAL_NUMBER_MAX) ||
        GEN_UTIL_CheckFileText(entry + lead) != GEN_UTIL_TEXT_OK)
        return -1;
    std::memcpy(to, entry + lead, length + 1);
    return 1;
}

namespace calibration {

bool BeginCalibration(Procedure procedure, const char *waitingText) {
    char serial[QMGEN2_SERIAL_NUMBER_MAX + 1];
    const int entered = ReadSerialNumberEntry(serial);
    CalibrationEvent begin{};
    begin.kind = CAL_EVENT_BEGIN;
    begin.procedure = NumberOf(procedure);
    begin.comPort = comm::PortIsOpen() ? comm::PortNumber() : 0;
    begin.firmware = QMGen2_FirmwareVersionStr;
    begin.serialNumber = serial;
    EmitEvent(begin);
    DimControlsForCalibration();
    ShowMessage(waitingText);
    outcome = CalibrationOutcome{};
    popupEnded = false;
    SetAcceptanceBand(0, QMGEN2_BLANK_ACCEPTED);
    QMGen2_SetIndicator(ReportOf(procedure).indicator, 1, VAL_GREEN);
    QMGen2_ClearStopRequest();
    char required[8] = "";
    QMGEN2_Test_Info_GetLineText(QMGEN2_TEST_INFO_LINE_SERIAL_REQUIRED, required, sizeof required);
    if (entered < 0) {
        char text[sizeof QMGEN2_TEXT_SERIAL_INVALID + 16];
        std::snprintf(text, sizeof text, QMGEN2_TEXT_SERIAL_INVALID, QMGEN2_SERIAL_NUMBER_MAX);
        FailCalibrationStep(text);
        return false;
    }
    if (entered == 0 && std::strcmp(required, QMGEN2_TEST_INFO_YES) == 0) {
        FailCalibrationStep(QMGEN2_TEXT_SERIAL_REQUIRED);
        return false;
    }
    return true;
}

void SetAcceptanceBand(uint32_t lower, uint32_t upper) {
    acceptLower = lower;
    acceptUpper = upper;
}
void FailCalibrationStep(const char *text) {
    NoteFailure(text);
    ShowMessage(text);
}
void ShowCalibrationPopup(const char *title, const char *text) {
    NoteFailure(text);
    popupEnded = true;
    // Told before the popup shows: the run has failed, and what follows it
    // (its record) need not wait for the operator, who may never close it.
    CalibrationEvent popup{};
    popup.kind = CAL_EVENT_POPUP;
    popup.text = text;
    popup.outcome = outcome;
    popup.outcome.result = CalibrationResult::Failed;
    EmitEvent(popup);
    ShowPopup(title, text);
}
int SavePayload(void) {
    return QMGen2_SelectedSDP;
}

CalibrationResult Save(Procedure procedure, int payload) {
    if (QMGen2_StopRequest == 1) {
        ReportStopped(procedure);
        return CalibrationResult::Stopped;
    }
    // Once sent, the device has saved or not, whatever Stop did meanwhile.
    comm::DeviceExchange x;
    if (AcknowledgedStep(HOST_DEV_CMD_SV, payload, &x) != 1) {
        if (x.answer != comm::Answer::LinkLost)
            return CalibrationResult::Failed;
        ShowMessage(QMGEN2_TEXT_OUTCOME_UNKNOWN);
        Conclude(procedure, CalibrationResult::Unknown, QMGEN2_TEXT_OUTCOME_UNKNOWN);
        return CalibrationResult::Unknown;
    }
    if (!ReadBackAfterSave(x))
        return CalibrationResult::Failed;
    const char *done = ReportOf(procedure).doneText;
    Conclude(procedure, CalibrationResult::Done, done);
    ShowMessage(done);
    return CalibrationResult::Done;
}

StepResult SendStep(Direction dir, int n) {
    const int sent = dir == Direction::Raise ? SendDDPCommand(n) : SendIDPCommand(n);
    return sent == 1 ? StepResult::GoOn : StepResult::Failed;
}

void CountStep(AdjustTotals *totals, Direction dir, int k) {
    int &own = dir == Direction::Raise ? totals->ddp : totals->idp;
    int &other = dir == Direction::Raise ? totals->idp : totals->ddp;
    own += k;
    other = other > k ? other - k : 0;
}

CalibrationResult EndCalibration(Procedure procedure, Ending ending, std::optional<int> savePayload) {
    switch (ending) {
    case Ending::Save:
        if (Save(procedure, savePayload.value_or(SavePayload())) == CalibrationResult::Failed)
            ReportFailed(procedure);
        break;
    case Ending::Failed:
        ReportFailed(procedure);
        if (popupEnded) {
            // The box keeps the waiting text; the line under it says the run is over.
            char line[QMGEN2_MESSAGE_TEXT_SIZE + 64];
            std::snprintf(line, sizeof line, ReportOf(procedure).failedLine, outcome.message);
            AppendMessage(line);
        }
        break;
    case Ending::Stopped:
        ReportStopped(procedure);
        break;
    }
    CalibrationEvent end{};
    end.kind = CAL_EVENT_END;
    end.outcome = outcome;
    EmitEvent(end);
    // The answers of requests that a stop cut short belong to this run.
    comm::CollectStoppedAnswers();
    RestoreControlsAfterCalibration();
    return outcome.result;
}

} // namespace calibration

int StopCalibrationButtonCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2) {
    (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
    if (event != EVENT_COMMIT)
        return 0;
    ShowControls(RunControls::Stopping);
    QMGen2_RequestStop();
    return 0;
}
