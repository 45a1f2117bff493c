// SolutionCalibration.cpp - the solution calibration: turn the operator's
// current into a target reading and a band around it, bring the device's
// reading into the band in stages of falling step size, approach the band's
// centre in single steps and make the device save with SV=. A station that
// has chosen the quick approach (QuickApproach.h) takes it in place of the
// stages after the first reading; the stages finish when it hands over.
//
// Invariants: a DDP= step raises the reading, an IDP= step lowers it; every
// step is followed by a 4 s pause and a fresh RS reading, and a reading in
// the band ends the stages at once.
#include "calibration/SolutionCalibration.h"

#include "calibration/CalibrationEvents.h"
#include "calibration/CalibrationSteps.h"
#include "calibration/QMGen2Calibration.h"
#include "calibration/QuickApproach.h"
#include "genutil/GenUtil.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "programstate/QMGen2Texts.h"
#include "testinfo/QMGen2TestInfo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const char *const popupTitle = QMGEN2_TEXT_ENTRY_TITLE;
const char *const invalidText = QMGEN2_TEXT_ENTRY_INVALID;
const char *const outOfRangeText = QMGEN2_TEXT_ENTRY_RANGE;

inline constexpr uint32_t bandHalfWidth = SOLUTION_BAND_HALF_WIDTH;
inline constexpr uint32_t readingMax = 1023;
inline constexpr int stageOneMaxSteps = 10; // the eleventh single step hits the limit
inline constexpr int fineCounterMax = 10;   // the counter grows by 2 per step: six steps

void ShowEntryPopup(const char *text) {
    ShowCalibrationPopup(popupTitle, text);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// How a step moves the reading.
struct Direction {
    int (*send)(int n);
    void (*count)(AdjustTotals *totals, int k);
    bool raises;
};
const Direction raising = {SendDDPCommand, CountDDPStep, true};
const Direction lowering = {SendIDPCommand, CountIDPStep, false};

// The coarse stages, in order. The first makes a single step and has no stop
// test of its own: it follows the one after the first reading.
struct Stage {
    int size;
    uint32_t percent; // entered when the gap is at least this share of the target
    bool repeated;
};
const Stage coarseStages[] = {{40, 40, false}, {20, 25, true}, {10, 10, true}, {5, 5, true}};

struct Run {
    SolutionBand band;
    uint32_t reading = 0;
    AdjustTotals totals;
    // After the quick approach handed over, no step takes a total past the
    // limit (the quick approach promises it): a step is cut to what is left.
    bool withinLimit = false;
};

// A run that keeps within the limit, for the fine approach (which has the
// Parts' signature and so no room for it in its arguments).
bool fineWithinLimit = false;

bool InBand(const Run &run) {
    return run.reading >= run.band.lower && run.reading <= run.band.upper;
}

// The reading has reached or crossed the target in the stage's direction.
bool Reached(const Run &run, const Direction &dir) {
    return dir.raises ? run.reading >= run.band.target : run.reading <= run.band.target;
}

uint32_t Gap(const Run &run) {
    return run.reading < run.band.target ? run.band.target - run.reading : run.reading - run.band.target;
}

int TotalOf(const Run &run, const Direction &dir) {
    return dir.raises ? run.totals.ddp : run.totals.idp;
}

enum class Outcome { Failed, Stopped, FineApproach, Save, Next };

int TotalOf(const Run &run, const Direction &dir);

// One step: the request, the totals, the pause and a fresh reading.
Outcome Step(Run &run, const Direction &dir, int size) {
    if (run.withinLimit) {
        size = std::min(size, QMGEN2_ADJUST_LIMIT - TotalOf(run, dir));
        if (size <= 0) {
            ShowCalibrationErrorPopup();
            return Outcome::Failed;
        }
    }
    if (dir.send(size) != 1)
        return Outcome::Failed;
    dir.count(&run.totals, size);
    CalibrationPause(QMGEN2_SETTLE_SECONDS);
    if (ReadRSValue(&run.reading) != 1)
        return Outcome::Failed;
    return InBand(run) ? Outcome::FineApproach : Outcome::Next;
}

// Stages 40 to 5. Next: go on with the following stage.
Outcome RunCoarseStage(Run &run, const Stage &stage) {
    if (stage.repeated && QMGen2_StopRequest == 1)
        return Outcome::Stopped;
    const uint32_t threshold = StageThreshold(run.band.target, stage.percent);
    const Direction *dir = nullptr;
    if (run.reading < run.band.target && Gap(run) >= threshold)
        dir = &raising;
    else if (run.reading > run.band.target && Gap(run) >= threshold)
        dir = &lowering;
    if (dir == nullptr)
        return Outcome::Next;
    if (!stage.repeated)
        return Step(run, *dir, stage.size);

    for (;;) {
        if (Reached(run, *dir) || QMGen2_StopRequest == 1)
            return Outcome::Next;
        const Outcome stepped = Step(run, *dir, stage.size);
        if (stepped != Outcome::Next)
            return stepped;
        if (Reached(run, *dir))
            return Outcome::Next;
        if (TotalOf(run, *dir) >= QMGEN2_ADJUST_LIMIT) {
            ShowCalibrationErrorPopup();
            return Outcome::Failed;
        }
        if (Gap(run) < threshold)
            return Outcome::Next;
    }
}

// Stage 1: single steps until the reading is in the band.
Outcome RunSingleSteps(Run &run) {
    if (QMGen2_StopRequest == 1)
        return Outcome::Stopped;
    int count = 0;
    while (!InBand(run) && QMGen2_StopRequest == 0) {
        const Outcome stepped = Step(run, run.reading < run.band.lower ? raising : lowering, 1);
        if (stepped != Outcome::Next)
            return stepped;
        ++count;
        if (run.totals.ddp >= QMGEN2_ADJUST_LIMIT || run.totals.idp >= QMGEN2_ADJUST_LIMIT ||
            count > stageOneMaxSteps) {
            ShowCalibrationErrorPopup();
            return Outcome::Failed;
        }
    }
    return QMGen2_StopRequest == 1 ? Outcome::Stopped : Outcome::FineApproach;
}

// From a reading: the fine approach when it is in the band, else the
// coarse stages and the single steps.
Outcome RunStages(Run &run) {
    if (InBand(run))
        return Outcome::FineApproach;
    for (const Stage &stage : coarseStages) {
        const Outcome outcome = RunCoarseStage(run, stage);
        if (outcome != Outcome::Next)
            return outcome;
    }
    return RunSingleSteps(run);
}

// Cuts UTF-8 text after its first `count` characters.
void KeepFirstCharacters(char *text, int count) {
    int characters = 0;
    for (char *p = text; *p != '\0'; ++p) {
        const bool begins = (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
        if (begins && characters++ == count) {
            *p = '\0';
            return;
        }
    }
}

Outcome RunSolutionCalibration(Run &run, CalibrationApproach approach) {
    char entry[SOLUTION_ENTRY_SIZE];
    float current = 0.0f;
    // Filled first with a byte that is never the terminator: a NUL before the
    // last one is then the text's own (pasted in), and the text is rejected
    // rather than read only up to it.
    std::memset(entry, 0xFF, sizeof entry);
    entry[0] = '\0';
    GetCtrlVal(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT, entry, sizeof entry);
    size_t terminator = sizeof entry - 1;
    while (terminator > 0 && entry[terminator] != '\0')
        --terminator;
    const bool holdsNul = std::strlen(entry) != terminator;
    KeepFirstCharacters(entry, SOLUTION_ENTRY_CHARACTERS);
    if (holdsNul || ReadSolutionCurrentEntry(entry, &current) != 1) {
        ShowEntryPopup(invalidText);
        return Outcome::Failed;
    }
    CalibrationEvent entered{};
    entered.kind = CAL_EVENT_CURRENT;
    entered.current = current;
    CalibrationEvents_Emit(entered);
    // Stored before the range test, so that the operator finds the entry again.
    int stored = 0;
    if (StoredSolutionCurrent(current, &stored) == 1)
        QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_SOLUTION_CURRENT, stored, nullptr);
    if (current < SOLUTION_CURRENT_MIN || current > SOLUTION_CURRENT_MAX) {
        ShowEntryPopup(outOfRangeText);
        return Outcome::Failed;
    }

    uint32_t gb = 0;
    if (ReadGBValue(&gb) != 1)
        return Outcome::Failed;
    run.band = SolutionBandFor(current, gb);
    // A negative blank value, or one that leaves no counts above it, gives a
    // target that means nothing for this device; 0 is a blank as good as any.
    // (Under a stop the value was not read: the stop test below ends the run.)
    char why[QMGEN2_MESSAGE_TEXT_SIZE];
    if (QMGen2_StopRequest != 1 && (static_cast<int32_t>(gb) < 0 || gb >= run.band.counts)) {
        if (static_cast<int32_t>(gb) < 0)
            std::snprintf(why, sizeof why, QMGEN2_TEXT_GB_NEGATIVE,
                          static_cast<int>(static_cast<int32_t>(gb)));
        else
            std::snprintf(why, sizeof why, QMGEN2_TEXT_GB_NOT_BELOW, gb, run.band.counts);
        FailCalibrationStep(why);
        return Outcome::Failed;
    }
    CalibrationEvent band{};
    band.kind = CAL_EVENT_BAND;
    band.target = run.band.target;
    band.lower = run.band.lower;
    band.upper = run.band.upper;
    band.centre = run.band.centre;
    CalibrationEvents_Emit(band);
    SetAcceptanceBand(run.band.lower, run.band.upper);
    if (SendSDPCommand(2) != 1)
        return Outcome::Failed;
    CalibrationPause(QMGEN2_SETUP_SETTLE_SECONDS);
    if (ReadRSValue(&run.reading) != 1)
        return Outcome::Failed;
    if (QMGen2_StopRequest == 1)
        return Outcome::Stopped;
    if (approach == CAL_APPROACH_QUICK) {
        switch (QuickApproach_Run(run.band, &run.reading, &run.totals)) {
        case QUICK_SAVE:
            return Outcome::Save;
        case QUICK_FAILED:
            return Outcome::Failed;
        case QUICK_STOPPED:
            return Outcome::Stopped;
        case QUICK_FALL_BACK:
            run.withinLimit = true;
            break; // the stages go on from where the reading is
        }
    }
    return RunStages(run);
}

} // namespace

int ReadSolutionCurrentEntry(char *text, float *current) {
    if (text[0] == '\0')
        return -1;
    if (GEN_UTIL_StripOutSpaceCharacter(text) != 1 ||
        GEN_UTIL_IsStrNumericalAndTheseChars(text, '.', 0, 0, 0, 0, 1) != 1)
        return -1;
    if (!IsDigit(text[0]) && !(text[0] == '.' && IsDigit(text[1])))
        return -1;
    // from_chars reads as "%f" does, but never with a locale's decimal comma.
    float value = 0.0f;
    const char *end = text + std::strlen(text);
    const std::errc ec = std::from_chars(text, end, value, std::chars_format::fixed).ec;
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: "%f" gives infinity or 0.
        const char *firstNonZero = std::strpbrk(text, "123456789");
        const char *point = std::strchr(text, '.');
        value = firstNonZero != nullptr && (point == nullptr || firstNonZero < point)
                    ? std::numeric_limits<float>::infinity()
                    : 0.0f;
    } else if (ec != std::errc()) {
        return -1;
    }
    *current = value;
    return 1;
}

int StoredSolutionCurrent(float current, int *stored) {
    const double thousandfold = std::trunc(static_cast<double>(current) * 1000.0);
    if (!(thousandfold >= static_cast<double>(std::numeric_limits<int>::min()) &&
          thousandfold <= static_cast<double>(std::numeric_limits<int>::max())))
        return -1;
    *stored = static_cast<int>(thousandfold);
    return 1;
}

SolutionBand SolutionBandFor(float current, uint32_t gb) {
    SolutionBand band{};
    // Assigned to floats so that each operation rounds to single precision.
    const float aboveFloor = current - 4.0f;
    const float scaled = aboveFloor * 64.0f;
    if (scaled >= 4294967296.0f)
        band.counts = std::numeric_limits<uint32_t>::max();
    else if (scaled > 0.0f)
        band.counts = static_cast<uint32_t>(scaled);
    // else (below 4 mA or not a number): 0; the range test keeps such currents out anyway.
    band.target = band.counts > gb ? band.counts - gb : 0;
    band.upper = band.target > readingMax - bandHalfWidth ? readingMax : band.target + bandHalfWidth;
    band.lower = band.target >= bandHalfWidth ? band.target - bandHalfWidth : 0;
    band.centre = static_cast<uint32_t>((static_cast<uint64_t>(band.upper) + band.lower) / 2);
    return band;
}

uint32_t StageThreshold(uint32_t target, uint32_t percent) {
    return static_cast<uint32_t>(static_cast<uint64_t>(target) * percent / 100);
}

int FineApproachAndSave(int procedure, uint32_t reading, uint32_t upper, uint32_t lower, int idpTotal,
                        int ddpTotal) {
    const uint32_t centre = static_cast<uint32_t>((static_cast<uint64_t>(upper) + lower) / 2);
    const auto distance = [centre](uint32_t r) { return r < centre ? centre - r : r - centre; };
    AdjustTotals totals{idpTotal, ddpTotal};
    uint32_t previous = reading;
    bool undone = false;
    int counter = 0;
    CalibrationEnding ending = CalibrationSave;

    while (reading != centre) {
        if (QMGen2_StopRequest == 1) {
            ending = CalibrationStopped;
            break;
        }
        const Direction &dir = reading < centre ? raising : lowering;
        // A run that keeps within the limit saves at it rather than pass it.
        if (fineWithinLimit && (dir.raises ? totals.ddp : totals.idp) >= QMGEN2_ADJUST_LIMIT)
            break;
        if (dir.send(1) != 1) {
            ending = CalibrationFailed;
            break;
        }
        dir.count(&totals, 1);
        ++counter;
        CalibrationPause(QMGEN2_SETTLE_SECONDS);
        if (ReadRSValue(&reading) != 1) {
            ending = CalibrationFailed;
            break;
        }
        if (reading == centre || totals.ddp >= QMGEN2_ADJUST_LIMIT || totals.idp >= QMGEN2_ADJUST_LIMIT)
            break;
        if (++counter > fineCounterMax)
            break;
        if ((reading < centre) == (previous < centre)) {
            previous = reading;
            continue;
        }
        // Crossed the centre: keep whichever side lies nearer, the new one on a tie.
        if (distance(reading) > distance(previous)) {
            const Direction &undo = dir.raises ? lowering : raising;
            if (undo.send(1) != 1) {
                ending = CalibrationFailed;
                break;
            }
            undo.count(&totals, 1);
            CalibrationEvent back{};
            back.kind = CAL_EVENT_UNDONE;
            back.value = previous;
            CalibrationEvents_Emit(back);
            CalibrationPause(QMGEN2_SETTLE_SECONDS);
            undone = true;
        }
        break;
    }

    // The approach may end on its step count or a total while the reading
    // has left the band (a device that drifts as it is stepped): such a
    // setting is never saved as done.
    const uint32_t standing = undone ? previous : reading;
    if (ending == CalibrationSave && (standing < lower || standing > upper)) {
        ShowCalibrationErrorPopup();
        ending = CalibrationFailed;
    }
    return EndCalibration(procedure, ending);
}

void QMGen2_ShowStoredSolutionCurrent(void) {
    int thousandths = 0;
    const char *text = nullptr;
    if (QMGEN2_Test_Info_GetItemValue(QMGEN2_TEST_INFO_SOLUTION_CURRENT, &thousandths, &text) != 1)
        return;
    // "%1.2f" of the single-precision quotient, in the C locale whatever the
    // process's locale, so that the entry always reads back.
    char shown[64];
    const float mA = static_cast<float>(thousandths) / 1000.0f;
    const auto [end, ec] = std::to_chars(shown, shown + sizeof shown - 1, mA, std::chars_format::fixed, 2);
    if (ec != std::errc())
        return;
    *end = '\0';
    SetCtrlVal(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT, shown);
}

int DoSolutionCalibrationButtonCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                                        int eventData2) {
    (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
    if (event != EVENT_COMMIT)
        return 0;
    if (BeginCalibration(QMGEN2_PROC_SOLUTION, QMGEN2_TEXT_SOLUTION_WAITING) != 1) {
        EndCalibration(QMGEN2_PROC_SOLUTION, CalibrationFailed);
        return 0;
    }
    const CalibrationApproach approach = CalibrationApproach_Chosen();
    CalibrationApproach_BeginRun(approach);
    Run run;
    switch (RunSolutionCalibration(run, approach)) {
    case Outcome::Save:
        // The quick approach ends only in the band; SDP=2 went out last.
        EndCalibration(QMGen2_SelectedSDP, CalibrationSave);
        break;
    case Outcome::FineApproach:
        // SDP=2 went out last, so this is the solution procedure's number.
        fineWithinLimit = run.withinLimit;
        FineApproachAndSave(QMGen2_SelectedSDP, run.reading, run.band.upper, run.band.lower, run.totals.idp,
                            run.totals.ddp);
        fineWithinLimit = false;
        break;
    case Outcome::Stopped:
        EndCalibration(QMGEN2_PROC_SOLUTION, CalibrationStopped);
        break;
    case Outcome::Failed:
    case Outcome::Next:
        EndCalibration(QMGEN2_PROC_SOLUTION, CalibrationFailed);
        break;
    }
    return 0;
}
