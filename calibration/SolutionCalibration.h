// SolutionCalibration.h - the solution calibration's arithmetic and its last
// phase. The procedure itself is DoSolutionCalibrationButtonCallBack
// (QMGen2Calibration.h).
//
// Units: currents in mA (single-precision float) or in thousandths of a mA
// (int, as the settings file exchanges them); readings, counts and the band
// in unsigned 32-bit device counts, compared unsigned throughout.
#pragma once

#include "calibration/CalibrationEvents.h" // SOLUTION_BAND_HALF_WIDTH

#include <cstdint>

// The procedure reads the entry's first 99 characters. Its text is UTF-8,
// up to four bytes a character: the buffer holds 99 of any kind, so that a
// character outside ASCII is never cut off and the check always sees it.
inline constexpr int SOLUTION_ENTRY_CHARACTERS = 99;
inline constexpr int SOLUTION_ENTRY_SIZE = 4 * SOLUTION_ENTRY_CHARACTERS + 1; // terminator included
inline constexpr float SOLUTION_CURRENT_MIN = 6.0f;                           // mA, accepted
inline constexpr float SOLUTION_CURRENT_MAX = 19.5f;                          // mA, accepted

// Checks the operator's entry and reads the current from it. `text` is
// changed in place: every space is removed. Valid is a non-empty text of
// digits and points only that begins with a digit or with a point and a
// digit; the current is the number at its start ("12.5.3" gives 12.5),
// read as "%f" does in the C locale (digits beyond float range give
// infinity). Returns 1 with *current set, -1 (invalid; *current untouched).
int ReadSolutionCurrentEntry(char *text, float *current);

// trunc(current * 1000) with the product in double precision (14.9 gives
// 14899). Returns 1 with *stored set, or -1 when that does not fit an int
// (then *stored is untouched and nothing should be stored).
int StoredSolutionCurrent(float current, int *stored);

// The target band for `current` (mA) and the device's GB value.
struct SolutionBand {
    uint32_t counts; // trunc((current - 4) * 64) in single precision; 0 below 4 mA
    uint32_t target; // counts - gb when counts > gb, else 0
    uint32_t upper;  // target + 60, at most 1023
    uint32_t lower;  // target - 60, at least 0
    uint32_t centre; // (upper + lower) / 2, rounded down
};
SolutionBand SolutionBandFor(float current, uint32_t gb);

// target * percent / 100, rounded down.
uint32_t StageThreshold(uint32_t target, uint32_t percent);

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
