// RunFacts.cpp - the figures derived from a run's facts.
#include "records/RunFacts.h"

std::optional<long long> CalibrationRun_Deviation(const CalibrationRun &r) {
    if (!r.asLeft || !r.band)
        return std::nullopt;
    return static_cast<long long>(*r.asLeft) - static_cast<long long>(r.band->target);
}

std::optional<double> CalibrationRun_DeviationMilliampere(const CalibrationRun &r) {
    const std::optional<long long> d = CalibrationRun_Deviation(r);
    return d ? std::optional<double>(static_cast<double>(*d) / CALIBRATION_COUNTS_PER_MA) : std::nullopt;
}

std::optional<double> CalibrationRun_DeviationPercentOfSpan(const CalibrationRun &r) {
    const std::optional<long long> d = CalibrationRun_Deviation(r);
    return d ? std::optional<double>(static_cast<double>(*d) * 100.0 / CALIBRATION_SPAN_COUNTS)
             : std::nullopt;
}

std::optional<long long> CalibrationRun_CountsSent(const CalibrationRun &r, long long sent) {
    return r.stepped ? std::optional<long long>(sent) : std::nullopt;
}
