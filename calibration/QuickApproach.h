// QuickApproach.h - the quick approach of the solution calibration: instead
// of the fixed stages (40, 20, 10, 5, 1 steps), it learns how far one step
// moves this device's reading and picks each adjustment to land as near the
// band's centre as that estimate allows.
//
// After the first adjustment, and a second reading a pause later without a
// step (a reading still moving the step's way is a lagging device; else the
// two show the reading's noise), the response (counts per step, with its
// sign) is the moves seen over the steps sent, refined after every step
// (least squares through zero). Each next adjustment is the payload the
// device accepts (IDP= 1, 5, 10, 20, 40, 64; DDP= 1, 5, 10, 20, 40) whose
// predicted reading lies nearest the centre. The first adjustment is sized
// for the steepest device planned for (4 counts a step), so it never passes
// the centre of a device that moves less.
//
// The rules of the stages hold: a step never takes a total past the
// adjustment limit (70), a total at the limit ends the approach (SV= in the
// band, else the limit popup and the failed report), the stop request is
// tested before and after every step, and SV= is sent only for a reading in
// the band. A reading that departs from the estimate by more than the
// rounding of two readings and the estimate's own uncertainty explain (a
// device that saturates, lags or is noisy), or a device that does not move
// the way the first step said, ends the approach: the stages go on from
// where the reading is.
#pragma once

#include "calibration/CalibrationSteps.h"
#include "calibration/SolutionCalibration.h"

#include <cstdint>

namespace calibration {

// The approach a station's solution calibration takes.
enum class Approach { AsSpecified, Quick };

// How the quick approach ended.
enum class QuickEnd {
    Save,     // the reading is in the band and as near the centre as the approach gets: send SV=
    FallBack, // the device departed from its estimate: the stages go on from *reading
    Failed,   // a request failed (its text shown) or the limit popup was shown
    Stopped,  // the stop request
};

// Runs the approach from `*reading` (the first reading, taken after SDP=2)
// with the run's totals; both are updated as the steps go. Sends IDP=/DDP=
// with a 4 s pause and an RS reading after each; never SV=.
[[nodiscard]] QuickEnd RunQuickApproach(const SolutionBand &band, uint32_t *reading, AdjustTotals *totals);

// The approach this station has chosen (the settings file; as specified when
// it holds no choice or cannot be read).
[[nodiscard]] Approach ChosenApproach(void);

// The approach of the solution run in progress or last ended, for its record
// and certificate: "as specified", "quick", or "quick, then as specified"
// when the quick approach handed over to the stages. A blank run has only
// the one approach: "as specified".
[[nodiscard]] const char *ApproachUsedText(Procedure procedure);

// Set by the solution procedure: the approach it starts with, and that the
// quick approach handed over to the stages.
void BeginApproach(Approach approach);
void ApproachFellBack(void);

} // namespace calibration
