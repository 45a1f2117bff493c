// CalibrationRun.cpp - the facts of one calibration run, gathered from its
// events, and the order of what follows its end.
//
// Invariant: `run` describes the run since the last CAL_EVENT_BEGIN.
#include "records/CalibrationRun.h"

#include "comm/HostDevComm.h" // the command codes that a step event names
#include "genutil/GenUtil.h"
#include "platform/runtime.h"
#include "records/CalibrationRecord.h"
#include "records/RecordNotices.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

CalibrationRun run;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12).
long long DaysFromCivil(long long y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

long long SecondsOf(const std::tm &t) {
    return DaysFromCivil(t.tm_year + 1900LL, t.tm_mon + 1, t.tm_mday) * 86400 + t.tm_hour * 3600LL +
           t.tm_min * 60LL + t.tm_sec;
}

// Now, as local time with its offset from UTC ("2024-05-02T14:03:27+02:00")
// and as its day ("20240502"); both "" when the clock cannot be read.
void FormatNow(char (&endedAt)[96], char (&endDate)[40]) {
    endedAt[0] = '\0';
    endDate[0] = '\0';
    const std::time_t now = std::time(nullptr);
    const std::tm *shared = std::localtime(&now);
    if (shared == nullptr)
        return;
    const std::tm local = *shared; // gmtime may reuse the same storage
    shared = std::gmtime(&now);
    if (shared == nullptr)
        return;
    const long long offset = (SecondsOf(local) - SecondsOf(*shared)) / 60; // minutes east of UTC
    if (offset <= -24 * 60 || offset >= 24 * 60 || local.tm_year + 1900 < 0 || local.tm_year + 1900 > 9999)
        return;
    const int minutes = static_cast<int>(offset < 0 ? -offset : offset);
    std::snprintf(endedAt, sizeof endedAt, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    std::snprintf(endDate, sizeof endDate, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
}

// A text item of the settings file into `to`, as a file's text may hold it
// (GEN_UTIL_CopyAsFileText); "" when it cannot be read.
void ReadSetting(int item, char *to, size_t size) {
    const char *value = nullptr;
    if (QMGEN2_Test_Info_GetItemValue(item, nullptr, &value) != 1)
        value = nullptr;
    GEN_UTIL_CopyAsFileText(to, static_cast<int>(size), value, 0);
}

// A station line of the settings file, trimmed, as file text; "" without it.
void ReadLine(int line, char *to, size_t size) {
    char value[CALIBRATION_SETTING_SIZE];
    QMGEN2_Test_Info_GetLineText(line, value, sizeof value);
    GEN_UTIL_CopyAsFileText(to, static_cast<int>(size), value, 0);
}

// The location without surrounding spaces and tabs; "" when none is set.
void ReadLocation(char *to, size_t size) {
    to[0] = '\0';
    if (QMGEN2_Test_Info_FileExists() != 1) // a read would create it
        return;
    QMGEN2_Test_Info_GetTrimmedText(QMGEN2_TEST_INFO_CERTIFICATE_LOCATION, to, static_cast<int>(size));
}

// The settings are read once, when the run begins: its record and its
// certificate name what held then, whatever becomes of the file meanwhile.
void ReadSettings() {
    ReadLocation(run.location, sizeof run.location);
    if (run.location[0] == '\0')
        return;
    ReadSetting(QMGEN2_TEST_INFO_OPERATOR_NAME, run.operatorName, sizeof run.operatorName);
    ReadSetting(QMGEN2_TEST_INFO_PRODUCT_NAME, run.productName, sizeof run.productName);
    ReadSetting(QMGEN2_TEST_INFO_PART_NUMBER, run.partNumber, sizeof run.partNumber);
    ReadLine(QMGEN2_TEST_INFO_LINE_REFERENCE_ID, run.referenceId, sizeof run.referenceId);
    ReadLine(QMGEN2_TEST_INFO_LINE_REFERENCE_DUE, run.referenceDue, sizeof run.referenceDue);
    char allowed[8];
    ReadLine(QMGEN2_TEST_INFO_LINE_OVERDUE_ALLOWED, allowed, sizeof allowed);
    run.overdueAllowed = std::strcmp(allowed, QMGEN2_TEST_INFO_YES) == 0;
    std::string host;
    GetStationHostName(host);
    GEN_UTIL_CopyAsFileText(run.hostName, sizeof run.hostName, host.c_str(), 0);
}

bool recorded = false; // the run's record was written (or kept) already

// The record is written as soon as the outcome is known: at the end, or
// when a popup is about to say that the run failed, so that a station
// killed while the popup is open still has the run's row.
void EndRun(const CalibrationEvent &end) {
    if (run.location[0] == '\0' || recorded)
        return;
    recorded = true;
    run.outcome = end.outcome;
    FormatNow(run.endedAt, run.endDate);
    CalibrationRecord_Write(run);
}

} // namespace

void CalibrationRun_OnEvent(const CalibrationEvent &event) {
    switch (event.kind) {
    case CAL_EVENT_BEGIN:
        run = CalibrationRun{};
        recorded = false;
        run.procedure = event.procedure;
        run.comPort = event.comPort;
        GEN_UTIL_CopyAsFileText(run.firmware, sizeof run.firmware, event.firmware, 0);
        GEN_UTIL_CopyAsFileText(run.serialNumber, sizeof run.serialNumber,
                                event.serialNumber != nullptr ? event.serialNumber : "", 0);
        ReadSettings();
        RecordNotices_RunBegan();
        break;
    case CAL_EVENT_APPROACH:
        run.approach = event.text;
        break;
    case CAL_EVENT_CURRENT:
        run.current = event.current;
        break;
    case CAL_EVENT_GB:
        run.gb = event.value;
        break;
    case CAL_EVENT_BAND:
        // A band from a GB value that a stop kept from being read is no target of this device.
        if (run.gb)
            run.band = CalibrationBand{event.target, event.lower, event.upper, event.centre};
        break;
    case CAL_EVENT_STEP:
        run.stepped = true;
        if (event.command == HOST_DEV_CMD_IDP || event.command == HOST_DEV_CMD_DDP) {
            (event.command == HOST_DEV_CMD_IDP ? run.idpSent : run.ddpSent) += event.n;
            // The device no longer stands at the last reading; only a new one tells where it does.
            run.asLeft.reset();
        }
        if (event.command == HOST_DEV_CMD_SV && event.result == 1)
            run.asLeft.reset(); // only the read-back tells what the device holds after its save
        break;
    case CAL_EVENT_READING:
        if (!run.asFound)
            run.asFound = event.value;
        run.asLeft = event.value;
        break;
    case CAL_EVENT_READBACK:
        // What the device holds after its save: the only as left of a saved run.
        run.asLeft = event.value;
        run.asLeftSpread = event.spread;
        break;
    case CAL_EVENT_UNDONE:
        // The undone step is not read again: the device is left where it stood before it.
        run.asLeft = event.value;
        break;
    case CAL_EVENT_POPUP:
        EndRun(event);
        break;
    case CAL_EVENT_END:
        EndRun(event);
        break;
    }
}

const CalibrationRun &CalibrationRun_Facts(void) {
    return run;
}

void CalibrationRecord_Now(char (&iso)[96], char (&day)[40]) {
    FormatNow(iso, day);
}
