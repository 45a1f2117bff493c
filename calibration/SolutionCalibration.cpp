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
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "programstate/QMGen2Texts.h"
#include "testinfo/QMGen2TestInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace calibration;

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

bool InBand(const Run &run) {
    return InBand(run.band, run.reading);
}

// The reading has reached or crossed the target in the stage's direction.
bool Reached(const Run &run, Direction dir) {
    return dir == Direction::Raise ? run.reading >= run.band.target : run.reading <= run.band.target;
}

uint32_t Gap(const Run &run) {
    return run.reading < run.band.target ? run.band.target - run.reading : run.reading - run.band.target;
}

enum class Outcome { Failed, Stopped, FineApproach, Save, Next };

// One step: the request, the totals, the pause and a fresh reading.
Outcome Step(Run &run, Direction dir, int size) {
    if (run.withinLimit) {
        size = std::min(size, QMGEN2_ADJUST_LIMIT - run.totals.Of(dir));
        if (size <= 0) {
            ShowCalibrationErrorPopup();
            return Outcome::Failed;
        }
    }
    if (SendStep(dir, size) == StepResult::Failed)
        return Outcome::Failed;
    CountStep(&run.totals, dir, size);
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
    if (run.reading == run.band.target || Gap(run) < threshold)
        return Outcome::Next;
    const Direction dir = Towards(run.reading, run.band.target);
    if (!stage.repeated)
        return Step(run, dir, stage.size);

    for (;;) {
        if (Reached(run, dir) || QMGen2_StopRequest == 1)
            return Outcome::Next;
        const Outcome stepped = Step(run, dir, stage.size);
        if (stepped != Outcome::Next)
            return stepped;
        if (Reached(run, dir))
            return Outcome::Next;
        if (run.totals.Of(dir) >= QMGEN2_ADJUST_LIMIT) {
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
        const Outcome stepped = Step(run, Towards(run.reading, run.band.lower), 1);
        if (stepped != Outcome::Next)
            return stepped;
        ++count;
        if (run.totals.AtLimit() || count > stageOneMaxSteps) {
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

Outcome RunSolutionCalibration(Run &run, Approach approach) {
    char entry[SOLUTION_ENTRY_SIZE];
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
    const std::optional<SolutionCurrent> current =
        holdsNul ? std::nullopt : SolutionCurrent::FromEntry(entry);
    if (!current) {
        ShowEntryPopup(invalidText);
        return Outcome::Failed;
    }
    CalibrationEvent entered{};
    entered.kind = CAL_EVENT_CURRENT;
    entered.current = current->MilliAmps();
    EmitEvent(entered);
    // Stored before the range test, so that the operator finds the entry
    // again; a current of no int of thousandths is not stored.
    if (const std::optional<int> stored = current->Thousandths())
        QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_SOLUTION_CURRENT, *stored, nullptr);
    const std::optional<uint32_t> counts = current->Accepted() ? current->Counts() : std::nullopt;
    if (!counts) {
        ShowEntryPopup(outOfRangeText);
        return Outcome::Failed;
    }

    uint32_t gb = 0;
    if (ReadGBValue(&gb) != 1)
        return Outcome::Failed;
    run.band = SolutionBandFor(*counts, gb);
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
    EmitEvent(band);
    SetAcceptanceBand(run.band.lower, run.band.upper);
    if (SendSDPCommand(2) != 1)
        return Outcome::Failed;
    CalibrationPause(QMGEN2_SETUP_SETTLE_SECONDS);
    if (ReadRSValue(&run.reading) != 1)
        return Outcome::Failed;
    if (QMGen2_StopRequest == 1)
        return Outcome::Stopped;
    if (approach == Approach::Quick) {
        switch (RunQuickApproach(run.band, &run.reading, &run.totals)) {
        case QuickEnd::Save:
            return Outcome::Save;
        case QuickEnd::Failed:
            return Outcome::Failed;
        case QuickEnd::Stopped:
            return Outcome::Stopped;
        case QuickEnd::FallBack:
            run.withinLimit = true;
            break; // the stages go on from where the reading is
        }
    }
    return RunStages(run);
}

} // namespace

namespace calibration {

SolutionBand SolutionBandFor(uint32_t counts, uint32_t gb) {
    SolutionBand band{};
    band.counts = counts;
    band.target = band.counts > gb ? band.counts - gb : 0;
    band.upper = band.target > readingMax - bandHalfWidth ? readingMax : band.target + bandHalfWidth;
    band.lower = band.target >= bandHalfWidth ? band.target - bandHalfWidth : 0;
    band.centre = static_cast<uint32_t>((static_cast<uint64_t>(band.upper) + band.lower) / 2);
    return band;
}

bool InBand(const SolutionBand &band, uint32_t reading, double margin) {
    return reading >= band.lower + margin && reading <= band.upper - margin;
}

uint32_t StageThreshold(uint32_t target, uint32_t percent) {
    return static_cast<uint32_t>(static_cast<uint64_t>(target) * percent / 100);
}

} // namespace calibration

namespace calibration {

Ending FineApproach(const SolutionBand &band, uint32_t reading, AdjustTotals totals, bool withinLimit) {
    const uint32_t centre = band.centre;
    const auto distance = [centre](uint32_t r) { return r < centre ? centre - r : r - centre; };
    uint32_t previous = reading;
    bool undone = false;
    int counter = 0;
    Ending ending = Ending::Save;

    while (reading != centre) {
        if (QMGen2_StopRequest == 1) {
            ending = Ending::Stopped;
            break;
        }
        const Direction dir = Towards(reading, centre);
        // A run that keeps within the limit saves at it rather than pass it.
        if (withinLimit && totals.Of(dir) >= QMGEN2_ADJUST_LIMIT)
            break;
        if (SendStep(dir, 1) == StepResult::Failed) {
            ending = Ending::Failed;
            break;
        }
        CountStep(&totals, dir, 1);
        ++counter;
        CalibrationPause(QMGEN2_SETTLE_SECONDS);
        if (ReadRSValue(&reading) != 1) {
            ending = Ending::Failed;
            break;
        }
        if (reading == centre || totals.AtLimit())
            break;
        if (++counter > fineCounterMax)
            break;
        if ((reading < centre) == (previous < centre)) {
            previous = reading;
            continue;
        }
        // Crossed the centre: keep whichever side lies nearer, the new one on a tie.
        if (distance(reading) > distance(previous)) {
            if (SendStep(Opposite(dir), 1) == StepResult::Failed) {
                ending = Ending::Failed;
                break;
            }
            CountStep(&totals, Opposite(dir), 1);
            CalibrationEvent back{};
            back.kind = CAL_EVENT_UNDONE;
            back.value = previous;
            EmitEvent(back);
            CalibrationPause(QMGEN2_SETTLE_SECONDS);
            undone = true;
        }
        break;
    }

    // The approach may end on its step count or a total while the reading
    // has left the band (a device that drifts as it is stepped): such a
    // setting is never saved as done.
    const uint32_t standing = undone ? previous : reading;
    if (ending == Ending::Save && !InBand(band, standing)) {
        ShowCalibrationErrorPopup();
        ending = Ending::Failed;
    }
    return ending;
}

} // namespace calibration

int FineApproachAndSave(int procedure, uint32_t reading, uint32_t upper, uint32_t lower, int idpTotal,
                        int ddpTotal) {
    SolutionBand band{};
    band.upper = upper;
    band.lower = lower;
    band.centre = static_cast<uint32_t>((static_cast<uint64_t>(upper) + lower) / 2);
    const Ending ending = FineApproach(band, reading, AdjustTotals{idpTotal, ddpTotal}, false);
    // SV= carries the number it was given.
    const CalibrationResult ended = EndCalibration(ProcedureOf(procedure), ending, procedure);
    return ended == CalibrationResult::Done ? 1 : ended == CalibrationResult::Stopped ? 0 : -1;
}

int DoSolutionCalibrationButtonCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                                        int eventData2) {
    (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
    if (event != EVENT_COMMIT)
        return 0;
    if (!BeginCalibration(Procedure::Solution, QMGEN2_TEXT_SOLUTION_WAITING)) {
        static_cast<void>(EndCalibration(Procedure::Solution, Ending::Failed));
        return 0;
    }
    const Approach approach = ChosenApproach();
    BeginApproach(approach);
    Run run;
    // The quick approach ends only in the band. The save carries SDP=2's 2,
    // the last number sent with SDP=.
    Ending ending = Ending::Failed;
    switch (RunSolutionCalibration(run, approach)) {
    case Outcome::Save:
        ending = Ending::Save;
        break;
    case Outcome::FineApproach:
        ending = FineApproach(run.band, run.reading, run.totals, run.withinLimit);
        break;
    case Outcome::Stopped:
        ending = Ending::Stopped;
        break;
    case Outcome::Failed:
    case Outcome::Next:
        break;
    }
    // The run's outcome has gone to its listeners.
    static_cast<void>(EndCalibration(Procedure::Solution, ending));
    return 0;
}
