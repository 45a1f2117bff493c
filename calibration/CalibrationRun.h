// CalibrationRun.h - what follows the end of a calibration run: it gathers,
// from the calibration's events, what the running procedure reaches. When a
// run begins it reads the settings file once (the "Certificate Storage
// Location" and the operator's and product's particulars: the run's record
// and certificate use this copy). When the run ends with a location set, it
// completes the facts (the moment, the outcome) and hands them to the
// record (CalibrationRecord_Write), which writes the certificate of a done or
// unknown run and then the row, so that the row carries the number that the
// certificate got. With the location empty (the default) nothing is written
// and nothing shows.
//
// User-interface thread only; not reentrant.
#pragma once

#include "calibration/CalibrationEvents.h"
#include "programstate/QMGen2State.h"
#include "testinfo/QMGen2TestInfo.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <system_error>
#include <type_traits>

inline constexpr int CALIBRATION_SETTING_SIZE = QMGEN2_TEST_INFO_LINE_SIZE; // holds any settings text value
inline constexpr int CALIBRATION_CERTIFICATE_NUMBER_SIZE = 32;

struct CalibrationBand {
    uint32_t target, lower, upper, centre;
};

// What one run reached, and how it ended. A value the run did not reach is
// an empty optional.
struct CalibrationRun {
    int procedure = 0;
    int comPort = 0;                                  // 0: no port was open
    char firmware[QMGEN2_FIRMWARE_VERSION_SIZE] = ""; // file text (a replacement per stray byte fits)
    std::optional<float> current;
    std::optional<uint32_t> gb;
    std::optional<CalibrationBand> band;
    std::optional<uint32_t> asFound, asLeft; // first RS reading; where the device stands, if read (after a
                                             // save: the median of its read-back)
    std::optional<uint32_t> asLeftSpread;    // after a save: highest less lowest read-back reading
    bool stepped = false;                    // an SDP=, IDP=, DDP= or SV= step went out
    long long idpSent = 0, ddpSent = 0;      // sum of n over every IDP=n / DDP=n sent
    const char *approach = "as specified";   // how the reading was brought to its target (QuickApproach.h)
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

// The listener: start-up registers it once with CalibrationEvents_AddListener.
void CalibrationRun_OnEvent(const CalibrationEvent &event);

// Figures derived from a run; empty when the run did not reach them.
std::optional<long long> CalibrationRun_Deviation(const CalibrationRun &run); // as left - target, counts
// The same in mA and in percent of the 16 mA span. Both quotients are exact
// in binary, so the shortest form of either is its exact value.
std::optional<double> CalibrationRun_DeviationMilliampere(const CalibrationRun &run);
std::optional<double> CalibrationRun_DeviationPercentOfSpan(const CalibrationRun &run);
std::optional<long long> CalibrationRun_CountsSent(const CalibrationRun &run, long long sent);

inline constexpr double CALIBRATION_COUNTS_PER_MA = 64.0;
inline constexpr double CALIBRATION_SPAN_COUNTS = 16.0 * CALIBRATION_COUNTS_PER_MA; // 4 to 20 mA

// A number in the "C" notation whatever the locale (a decimal point; the
// shortest fixed form that reads back as the same value), NUL-terminated.
// Returns the length written, or -1 when it does not fit.
template <typename Number> int CalibrationRun_FormatNumber(char *out, size_t size, Number value) {
    if (size == 0)
        return -1;
    std::to_chars_result r;
    if constexpr (std::is_floating_point_v<Number>)
        r = std::to_chars(out, out + size - 1, value, std::chars_format::fixed);
    else
        r = std::to_chars(out, out + size - 1, value);
    if (r.ec != std::errc())
        return -1;
    *r.ptr = '\0';
    return static_cast<int>(r.ptr - out);
}

// The path of `fileName` in `directory` with the platform's separator
// between them (none added when the directory ends in one). Returns 1, or
// -1 when it does not fit.
int CalibrationRun_PathIn(char *out, size_t size, const char *directory, const char *fileName);

// Adds one line, `what` followed by `location`, to the message box after
// the outcome's own text, which stays as it is, and `what` followed by which
// file and why (FileFailureText, when the file layer reported a failure since
// the caller's ClearFileFailure; else the location) to the red status line
// beside it (PANEL_RECORD_STATUS), which each run's begin empties.
void CalibrationRun_TellNotWritten(const char *what, const char *location);
