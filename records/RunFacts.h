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
    char serialNumber[CALIBRATION_SETTING_SIZE] = ""; // the unit's, as entered on the main panel
    char hostName[CALIBRATION_SETTING_SIZE] = "";     // the station's computer
    char referenceId[CALIBRATION_SETTING_SIZE] = "";  // the reference meter of the solution current
    char referenceDue[CALIBRATION_SETTING_SIZE] = ""; // its calibration due date, YYYY-MM-DD; "" none
    bool overdueAllowed = false;                      // an overdue reference may still pass, marked so
    // Filled at the end.
    CalibrationOutcome outcome; // as the run's steps found it
    char endedAt[96] = "";      // ISO 8601 local time with offset; "" when the clock cannot be read
    char endDate[40] = "";      // the same day as YYYYMMDD
    char certificate[CALIBRATION_CERTIFICATE_NUMBER_SIZE] = ""; // the number issued; "" when none
    char certificateSha256[65] = "";                            // the SHA-256 of its file; "" when none
    char stationKey[65] = ""; // the public key of the station that seals its row (RecordSigning.h)
};

// Figures derived from a run; empty when the run did not reach them.
std::optional<long long> CalibrationRun_Deviation(const CalibrationRun &run); // as left - target, counts
// The same in mA and in percent of the 16 mA span. Both quotients are exact
// in binary, so the shortest form of either is its exact value.
std::optional<double> CalibrationRun_DeviationMilliampere(const CalibrationRun &run);
std::optional<double> CalibrationRun_DeviationPercentOfSpan(const CalibrationRun &run);
std::optional<long long> CalibrationRun_CountsSent(const CalibrationRun &run, long long sent);

// How a reading stands against the run's acceptance criterion (blank: 0 to
// 30 counts; solution: the band), and the limits of that criterion.
enum CalibrationTolerance {
    CALIBRATION_NOT_JUDGED, // no reading, or no criterion (a solution run without its band)
    CALIBRATION_IN_TOLERANCE,
    CALIBRATION_OUT_OF_TOLERANCE,
};
CalibrationTolerance CalibrationRun_Judge(const CalibrationRun &run, const std::optional<uint32_t> &reading);
void CalibrationRun_Limits(const CalibrationRun &run, uint32_t &lower, uint32_t &upper);

// Whether the run leans on a reference meter that was overdue when it ended:
// a solution run whose meter's due date lies before the run's day. A run
// without a meter or a due date is not overdue (the certificate then says
// the reference is not set).
bool CalibrationRun_ReferenceOverdue(const CalibrationRun &run);

// The run's verdict, the one that its certificate and its row give.
enum CalibrationVerdict {
    CALIBRATION_VERDICT_NONE, // no certificate: stopped, or failed before the device was read
    CALIBRATION_VERDICT_PASS, // done, as left in tolerance, the reference (if used) not overdue
    CALIBRATION_VERDICT_PASS_REFERENCE_OVERDUE, // the same with an overdue reference that the station allows
    CALIBRATION_VERDICT_FAIL,    // failed, or as left out of tolerance, or an overdue reference refused
    CALIBRATION_VERDICT_UNKNOWN, // the link was lost after the save went out
};
CalibrationVerdict CalibrationRun_Verdict(const CalibrationRun &run);
// The verdict's word as the row and the certificate's verdict begin with it.
const char *CalibrationRun_VerdictWord(CalibrationVerdict verdict);

inline constexpr double CALIBRATION_COUNTS_PER_MA = 64.0;
inline constexpr double CALIBRATION_SPAN_COUNTS = 16.0 * CALIBRATION_COUNTS_PER_MA; // 4 to 20 mA
