// SolutionCalibration.h - the solution calibration's band and its last
// phase. The procedure itself is DoSolutionCalibrationButtonCallBack
// (QMGen2Calibration.h); the current it starts from is SolutionCurrent.h.
//
// Units: readings, counts and the band in unsigned 32-bit device counts,
// compared unsigned throughout.
#pragma once

#include "calibration/CalibrationEvents.h" // SOLUTION_BAND_HALF_WIDTH
#include "calibration/CalibrationSteps.h"
#include "calibration/SolutionCurrent.h"

#include <cstdint>

namespace calibration {

// The target band for the counts of the current (SolutionCurrent::Counts)
// and the device's GB value.
struct SolutionBand {
    uint32_t counts; // those of the current
    uint32_t target; // counts - gb when counts > gb, else 0
    uint32_t upper;  // target + 60, at most 1023
    uint32_t lower;  // target - 60, at least 0
    uint32_t centre; // (upper + lower) / 2, rounded down
};
[[nodiscard]] SolutionBand SolutionBandFor(uint32_t counts, uint32_t gb);

// The reading lies in lower..upper, both included, and by more than
// `margin` counts from either edge: a reading that noise of that size could
// carry across an edge does not decide that the device is in the band.
[[nodiscard]] bool InBand(const SolutionBand &band, uint32_t reading, double margin = 0.0);

// target * percent / 100, rounded down.
[[nodiscard]] uint32_t StageThreshold(uint32_t target, uint32_t percent);

} // namespace calibration

namespace calibration {

// The fine approach: single steps from `reading` towards the band's centre,
// at most six, keeping the side of the centre that lies nearer after a
// crossing. `totals` are the run's so far; a run that keeps `withinLimit`
// (the quick approach handed over) stops stepping at a total of the limit
// instead of passing it. How the run is to end: Save when the reading that
// stands at the end (the last one read, or after an undone step the one
// read before it) lies in the band; otherwise the limit popup and Failed;
// Failed after a failed request; Stopped on a stop request.
[[nodiscard]] Ending FineApproach(const SolutionBand &band, uint32_t reading, AdjustTotals totals,
                                  bool withinLimit);

} // namespace calibration

// The last phase: FineApproach in lower..upper (centre (upper + lower) / 2,
// rounded down) with the totals given, then EndCalibration with SV=procedure
// and the reports of the procedure number. 1 when the run is done, 0 when it
// was stopped, -1 when it failed or its outcome is unknown.
int FineApproachAndSave(int procedure, uint32_t reading, uint32_t upper, uint32_t lower, int idpTotal,
                        int ddpTotal);
