// QuickApproach.cpp - the quick approach of the solution calibration and the
// record of which approach a run took.
//
// Invariants: a step is chosen only when it is predicted to bring the reading
// at least one count nearer the centre and keeps its direction's total at
// or below the limit; the estimate is used only once it is positive (a step
// moved the reading the way its command says).
#include "calibration/QuickApproach.h"

#include "calibration/QMGen2Calibration.h"
#include "programstate/QMGen2State.h"
#include "programstate/QMGen2Texts.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cmath>
#include <span>

namespace calibration {

namespace {

// What the device accepts in each direction.
constexpr int raisePayloads[] = {1, 5, 10, 20, 40};
constexpr int lowerPayloads[] = {1, 5, 10, 20, 40, 64};

constexpr double steepestPlanned = 4.0; // counts a step: the first adjustment is sized for it
constexpr uint32_t nearEnough = 2;      // counts from the centre: no further step is worth its 4 s
constexpr int stepsMax = 8;             // then the reading stands where it is (or the stages take over)
// A reading departs from the estimate when its move differs from the one
// predicted by more than two readings' rounding and noise (as two readings
// of one setting showed it), the estimate's own uncertainty (a count and
// that noise over the steps it was learnt from, times the steps of this
// one) and a share of the move for a response that is not quite linear.
constexpr double roundingOfTwoReadings = 2.0;
constexpr double nonLinearShare = 0.15;

Approach runApproach = Approach::AsSpecified;
bool fellBack = false;

// The response as learnt so far: least squares through zero of the moves
// (counts, positive in the step's direction) over the payloads.
struct Estimate {
    double sumStepsMoved = 0;
    double sumStepsSquared = 0;
    double sumSteps = 0;
    bool Known() const { return sumStepsSquared > 0 && sumStepsMoved > 0; }
    double CountsPerStep() const { return sumStepsMoved / sumStepsSquared; }
    void Add(int steps, double moved) {
        sumStepsMoved += steps * moved;
        sumStepsSquared += static_cast<double>(steps) * steps;
        sumSteps += steps;
    }
};

std::span<const int> PayloadsOf(Direction dir) {
    return dir == Direction::Raise ? std::span<const int>(raisePayloads)
                                   : std::span<const int>(lowerPayloads);
}

struct Choice {
    int payload = 0; // 0: none fits
    double left = 0; // predicted distance from the centre after it
};

// The payload whose predicted reading lies nearest the centre (the smaller
// one on a tie) among those that keep `total` within the limit. A first
// step (`probing`) may not pass the centre of the steepest device planned
// for, unless even a single step would.
Choice Choose(Direction dir, uint32_t distance, double countsPerStep, bool probing, int total) {
    Choice best;
    for (const int k : PayloadsOf(dir)) {
        const double move = k * countsPerStep;
        if (total + k > QMGEN2_ADJUST_LIMIT || (probing && k > 1 && move > distance))
            continue;
        const double left = std::fabs(static_cast<double>(distance) - move);
        if (best.payload == 0 || left < best.left) {
            best.payload = k;
            best.left = left;
        }
    }
    return best;
}

QuickEnd FallBack() {
    ApproachFellBack();
    return QuickEnd::FallBack;
}

} // namespace

QuickEnd RunQuickApproach(const SolutionBand &band, uint32_t *reading, AdjustTotals *totals) {
    Estimate estimate;
    double noiseSeen = 0; // counts between two readings of one setting
    bool relearnt = false;
    for (int steps = 0;; ++steps) {
        // In the band, and by more than the noise seen: a reading that noise
        // could carry across an edge does not decide that the device is in it.
        const bool inBand = InBand(band, *reading, noiseSeen);
        // The limit comes first, as in the stages: even under a stop request.
        if (totals->AtLimit()) {
            if (inBand)
                return QuickEnd::Save;
            ShowCalibrationErrorPopup();
            return QuickEnd::Failed;
        }
        const bool raise = *reading < band.centre;
        const uint32_t distance = raise ? band.centre - *reading : *reading - band.centre;
        if (inBand && distance <= std::fmax(nearEnough, noiseSeen))
            return QuickEnd::Save;
        if (QMGen2_StopRequest == 1)
            return QuickEnd::Stopped;

        const Direction dir = Towards(*reading, band.centre);
        const bool probing = !estimate.Known();
        const double countsPerStep = probing ? steepestPlanned : estimate.CountsPerStep();
        const Choice choice = Choose(dir, distance, countsPerStep, probing, totals->Of(dir));
        if (choice.payload == 0 || choice.left > static_cast<double>(distance) - 1.0 || steps == stepsMax)
            return inBand ? QuickEnd::Save : FallBack();

        const uint32_t before = *reading;
        if (SendStep(dir, choice.payload) == StepResult::Failed)
            return QuickEnd::Failed;
        CountStep(totals, dir, choice.payload);
        CalibrationPause(QMGEN2_SETTLE_SECONDS);
        if (ReadRSValue(reading) != 1)
            return QuickEnd::Failed;
        if (QMGen2_StopRequest == 1)
            continue; // the reading is the old one: the tests above end the run

        double moved =
            raise ? static_cast<double>(*reading) - before : static_cast<double>(before) - *reading;
        if (probing) {
            // A second reading, a pause later and with no step between: a
            // reading that is still moving the step's way is a lagging
            // device, which no estimate of one step describes. Otherwise
            // the two readings of the same setting halve the noise.
            const uint32_t first = *reading;
            CalibrationPause(QMGEN2_SETTLE_SECONDS);
            if (ReadRSValue(reading) != 1)
                return QuickEnd::Failed;
            if (QMGen2_StopRequest == 1)
                continue;
            const double further =
                raise ? static_cast<double>(*reading) - first : static_cast<double>(first) - *reading;
            if (further > roundingOfTwoReadings)
                return FallBack();
            moved += further / 2;
            noiseSeen = std::fabs(further);
        }
        if (!probing) {
            const double expected = choice.payload * countsPerStep;
            // Each reading may be off by the noise seen, and so may the
            // estimate, over the steps it was learnt from.
            const double explained = roundingOfTwoReadings + 2 * noiseSeen +
                                     choice.payload * (1 + noiseSeen) / estimate.sumSteps +
                                     nonLinearShare * expected;
            if (std::fabs(moved - expected) > explained) {
                // A device that moved less than predicted saturates or lags:
                // the stages take over. One that moved more, once, may have
                // lost part of its first step to a dead band (or its gain
                // grows): the estimate starts again from this step alone,
                // and a second departure hands over.
                if (relearnt || moved < expected)
                    return FallBack();
                relearnt = true;
                estimate = Estimate{};
            }
        } else if (moved <= 0) {
            return FallBack();
        }
        estimate.Add(choice.payload, moved);
    }
}

Approach ChosenApproach(void) {
    return QMGEN2_Test_Info_GetApproachQuick() == 1 ? Approach::Quick : Approach::AsSpecified;
}

namespace {

// Tells the run's followers (its record and certificate) the approach it takes now.
void EmitApproach() {
    CalibrationEvent used{};
    used.kind = CAL_EVENT_APPROACH;
    used.text = ApproachUsedText(Procedure::Solution);
    EmitEvent(used);
}

} // namespace

void BeginApproach(Approach approach) {
    runApproach = approach;
    fellBack = false;
    EmitApproach();
}

void ApproachFellBack(void) {
    fellBack = true;
    EmitApproach();
}

const char *ApproachUsedText(Procedure procedure) {
    if (procedure == Procedure::Blank || runApproach == Approach::AsSpecified)
        return QMGEN2_TEXT_APPROACH_AS_SPECIFIED;
    return fellBack ? QMGEN2_TEXT_APPROACH_FELL_BACK : QMGEN2_TEXT_APPROACH_QUICK;
}

} // namespace calibration
