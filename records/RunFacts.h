// RunFacts.h - what one calibration run reached, and how it ended: the facts
// that its record row and its certificate are made of (CalibrationRun.h
// gathers them from the calibration's events), and the figures derived from
// them.
#pragma once

#include "calibration/CalibrationEvents.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cstdint>
#include <optional>

inline constexpr int CALIBRATION_SETTING_SIZE = QMGEN2_TEST_INFO_LINE_SIZE; // holds any settings text value
inline constexpr int CALIBRATION_CERTIFICATE_NUMBER_SIZE = 32;

struct CalibrationBand {
    uint32_t target, lower, upper, centre;
};

// What one run reached, and how it ended. A value the run did not reach is
// an empty optional.
struct CalibrationRun {
    int procedure = 0;
    int comPort = 0;                              // 0: no port was open
    char firmware[CALIBRATION_SETTING_SIZE] = ""; // file text (a replacement per stray byte fits)
    std::optional<float> current;
    std::optional<uint32_t> gb;
    std::optional<CalibrationBand> band;
    std::optional<uint32_t> asFound, asLeft; // first RS reading; where the device stands, if read (after a
                                             // save: the median of its read-back)
    std::optional<uint32_t> asLeftSpread;    // after a save: highest less lowest read-back reading
    bool stepped = false;                    // an SDP=, IDP=, DDP= or SV= step went out
    long long idpSent = 0, ddpSent = 0;      // sum of n over every IDP=n / DDP=n sent
    const char *approach = "as specified";   // how the reading was brought to its target (CAL_EVENT_APPROACH)
    // Read from the settings file when the run begins, as file text
    // (GEN_UTIL_CopyAsFileText); all "" when no location is set.
    char location[CALIBRATION_SETTING_SIZE] = "";
    char operatorName[CALIBRATION_SETTING_SIZE] = "";
    char productName[CALIBRATION_SETTING_SIZE] = "";
    char partNumber[CALIBRATION_SETTING_SIZE] = "";
    // Filled at the end.
    CalibrationOutcome outcome; // as the run's steps found it
    char endedAt[96] = "";      // ISO 8601 local time with offset; "" when the clock cannot be read
    char endDate[40] = "";      // the same day as YYYYMMDD
    char certificate[CALIBRATION_CERTIFICATE_NUMBER_SIZE] = ""; // the number issued; "" when none
    char certificateSha256[65] = "";                            // the SHA-256 of its file; "" when none
};

// Figures derived from a run; empty when the run did not reach them.
std::optional<long long> CalibrationRun_Deviation(const CalibrationRun &run); // as left - target, counts
// The same in mA and in percent of the 16 mA span. Both quotients are exact
// in binary, so the shortest form of either is its exact value.
std::optional<double> CalibrationRun_DeviationMilliampere(const CalibrationRun &run);
std::optional<double> CalibrationRun_DeviationPercentOfSpan(const CalibrationRun &run);
std::optional<long long> CalibrationRun_CountsSent(const CalibrationRun &run, long long sent);

inline constexpr double CALIBRATION_COUNTS_PER_MA = 64.0;
inline constexpr double CALIBRATION_SPAN_COUNTS = 16.0 * CALIBRATION_COUNTS_PER_MA; // 4 to 20 mA
