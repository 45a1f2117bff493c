// RunFacts.cpp - the figures derived from a run's facts.
#include "records/RunFacts.h"

#include "genutil/GenUtil.h"

#include <cstdlib>

// Both counts are widened before the subtraction because unsigned 32-bit arithmetic would wrap
// below zero: as left 318 against target 320 gives -2, not 4294967294.
std::optional<long long> CalibrationRun_Deviation(const CalibrationRun &r) {
    if (!r.asLeft || !r.band)
        return std::nullopt;
    return static_cast<long long>(*r.asLeft) - static_cast<long long>(r.band->target);
}

std::optional<double> CalibrationRun_DeviationMilliampere(const CalibrationRun &r) {
    const std::optional<long long> d = CalibrationRun_Deviation(r);
    // A deviation of 2 counts gives 2 / 64 = 0.03125 mA.
    return d ? std::optional<double>(static_cast<double>(*d) / CALIBRATION_COUNTS_PER_MA) : std::nullopt;
}

std::optional<double> CalibrationRun_DeviationPercentOfSpan(const CalibrationRun &r) {
    const std::optional<long long> d = CalibrationRun_Deviation(r);
    // The same 2 counts give 200 / 1024 = 0.1953125 percent.
    return d ? std::optional<double>(static_cast<double>(*d) * 100.0 / CALIBRATION_SPAN_COUNTS)
             : std::nullopt;
}

std::optional<long long> CalibrationRun_CountsSent(const CalibrationRun &r, long long sent) {
    // Tells steps that cancelled out (a sum of 0) from a run that sent no step at all (empty).
    return r.stepped ? std::optional<long long>(sent) : std::nullopt;
}

void CalibrationRun_Limits(const CalibrationRun &r, uint32_t &lower, uint32_t &upper) {
    // A solution run without its band also leaves with these blank limits, so a caller must rule
    // that case out first, as CalibrationRun_Judge does.
    lower = 0;
    upper = QMGEN2_BLANK_ACCEPTED;
    if (r.procedure != QMGEN2_PROC_BLANK && r.band) {
        lower = r.band->lower;
        upper = r.band->upper;
    }
}

CalibrationTolerance CalibrationRun_Judge(const CalibrationRun &r, const std::optional<uint32_t> &reading) {
    if (!reading || (r.procedure != QMGEN2_PROC_BLANK && !r.band))
        return CALIBRATION_NOT_JUDGED;
    uint32_t lower = 0, upper = 0;
    CalibrationRun_Limits(r, lower, upper);
    return *reading >= lower && *reading <= upper ? CALIBRATION_IN_TOLERANCE : CALIBRATION_OUT_OF_TOLERANCE;
}

bool CalibrationRun_ReferenceOverdue(const CalibrationRun &r) {
    long due = 0;
    if (r.procedure == QMGEN2_PROC_BLANK || r.referenceId[0] == '\0' ||
        GEN_UTIL_ParseIsoDate(r.referenceDue, &due) != 1 || r.endDate[0] == '\0')
        return false;
    // Both days compare as YYYYMMDD numbers, and strictly: a reference due on the very day the run
    // ended is not overdue.
    return std::strtol(r.endDate, nullptr, 10) > due;
}

CalibrationVerdict CalibrationRun_Verdict(const CalibrationRun &r) {
    // Only Done goes on to the figures below. A failed run gets a verdict only if the device gave
    // a first reading.
    switch (r.outcome.result) {
    case CalibrationResult::Unknown:
        return CALIBRATION_VERDICT_UNKNOWN;
    case CalibrationResult::Stopped:
        return CALIBRATION_VERDICT_NONE;
    case CalibrationResult::Failed:
        return r.asFound ? CALIBRATION_VERDICT_FAIL : CALIBRATION_VERDICT_NONE;
    case CalibrationResult::Done:
        break;
    }
    if (CalibrationRun_Judge(r, r.asLeft) != CALIBRATION_IN_TOLERANCE)
        return CALIBRATION_VERDICT_FAIL;
    // Asked after the tolerance check, so overdueAllowed can excuse a late reference but not a
    // reading outside its limits.
    if (CalibrationRun_ReferenceOverdue(r))
        return r.overdueAllowed ? CALIBRATION_VERDICT_PASS_REFERENCE_OVERDUE : CALIBRATION_VERDICT_FAIL;
    return CALIBRATION_VERDICT_PASS;
}

const char *CalibrationRun_VerdictWord(CalibrationVerdict verdict) {
    switch (verdict) {
    case CALIBRATION_VERDICT_PASS:
        return "PASS";
    case CALIBRATION_VERDICT_PASS_REFERENCE_OVERDUE:
        return "PASS, reference overdue";
    case CALIBRATION_VERDICT_FAIL:
        return "FAIL";
    case CALIBRATION_VERDICT_UNKNOWN:
        return "UNKNOWN";
    default:
        return "";
    }
}
