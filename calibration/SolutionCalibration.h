// SolutionCalibration.h - the solution calibration's band and its last
// phase. The procedure itself is DoSolutionCalibrationButtonCallBack
// (QMGen2Calibration.h); the current it starts from is SolutionCurrent.h.
//
// Units: readings, counts and the band in unsigned 32-bit device counts,
// compared unsigned throughout.
#pragma once

#include "calibration/CalibrationEvents.h" // SOLUTION_BAND_HALF_WIDTH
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

// The last phase: single steps from `reading` towards the centre of
// lower..upper, at most six, keeping the side of the centre that lies
// nearer after a crossing, then SV=procedure, and the procedure's ending
// report; the controls are restored. `idpTotal`/`ddpTotal` are the run's
// totals so far. SV= is sent only when the reading that stands at the end
// (the last one read, or after an undone step the one read before it) lies
// in lower..upper; otherwise the limit popup and the failed report.
// Returns 1 when it ended through SV= (done report, or the stopped report
// when SV= found the stop request), 0 when it ended with the stopped report
// before SV=, -1 with the failed report.
int FineApproachAndSave(int procedure, uint32_t reading, uint32_t upper, uint32_t lower, int idpTotal,
                        int ddpTotal);
