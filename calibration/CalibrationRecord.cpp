// CalibrationRecord.cpp - one CSV row per calibration run, appended to the
// file in the settings file's certificate storage location.
//
// Invariants: `run` describes the run since the last CAL_EVENT_BEGIN; a value
// the run has not reached is an empty optional and becomes an empty field.
// A row is built whole in a fixed buffer before anything is written; a row
// that does not fit is not written at all. The column table below is the
// only place that fixes the order of the header and of every row.
#include "calibration/CalibrationRecord.h"

#include "calibration/QMGen2Calibration.h"
#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "testinfo/QMGen2TestInfo.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <type_traits>

namespace {

const char notWrittenText[] = "\nCalibration record not written: ";

inline constexpr int settingsTextSize = 500; // a settings text value is shorter than its 500-byte line
inline constexpr int rowSize = 8192; // every text field (under 500 or 1000 bytes) doubled, and the numbers

struct Band {
    uint32_t target, lower, upper, centre;
};

// What one run reached, and how it ended.
struct Run {
    int procedure = 0;
    int comPort = 0; // 0: no port was open
    char firmware[QMGEN2_FIRMWARE_VERSION_MAX + 1] = "";
    std::optional<float> current;
    std::optional<uint32_t> gb;
    std::optional<Band> band;
    std::optional<uint32_t> asFound, asLeft;
    std::optional<uint32_t> readBefore; // the reading before asLeft
    bool adjustedSinceReading = false;  // an IDP= or DDP= went out after asLeft was read
    bool stepped = false;               // an SDP=, IDP=, DDP= or SV= step went out
    long long idpSent = 0, ddpSent = 0;
    char popupText[QMGEN2_MESSAGE_TEXT_SIZE] = "";
    // Filled at the end.
    CalibrationOutcome outcome = CAL_OUTCOME_FAILED;
    char endedAt[96] = "";
    char outcomeText[QMGEN2_MESSAGE_TEXT_SIZE] = "";
    char operatorName[settingsTextSize] = "";
    char productName[settingsTextSize] = "";
    char partNumber[settingsTextSize] = "";
};

Run run;

// A bounded text under construction; once anything failed to fit it stays failed.
struct Row {
    char text[rowSize];
    size_t length = 0;
    bool overflow = false;
};

void Put(Row &row, const char *bytes, size_t count) {
    if (row.overflow || count > sizeof row.text - 1 - row.length) {
        row.overflow = true;
        return;
    }
    std::memcpy(row.text + row.length, bytes, count);
    row.length += count;
    row.text[row.length] = '\0';
}

void Put(Row &row, char c) {
    Put(row, &c, 1);
}

// RFC 4180 field; a leading character that a spreadsheet would take for a
// formula is defused with an apostrophe.
void PutText(Row &row, const char *text) {
    const bool formula = text[0] != '\0' && std::strchr("=+-@\t\r", text[0]) != nullptr;
    const bool quoted = std::strpbrk(text, ",\"\r\n") != nullptr;
    if (quoted)
        Put(row, '"');
    if (formula)
        Put(row, '\'');
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c == '"')
            Put(row, '"');
        Put(row, *c);
    }
    if (quoted)
        Put(row, '"');
}

// to_chars: the "C" notation, whatever the locale.
template <typename Number> void PutNumber(Row &row, Number value) {
    char digits[64];
    std::to_chars_result r;
    if constexpr (std::is_floating_point_v<Number>)
        r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    else
        r = std::to_chars(digits, digits + sizeof digits, value);
    if (r.ec != std::errc()) {
        row.overflow = true;
        return;
    }
    Put(row, digits, static_cast<size_t>(r.ptr - digits));
}

template <typename Number> void PutNumber(Row &row, const std::optional<Number> &value) {
    if (value)
        PutNumber(row, *value);
}

std::optional<long long> Deviation(const Run &r) {
    if (!r.asLeft || !r.band)
        return std::nullopt;
    return static_cast<long long>(*r.asLeft) - static_cast<long long>(r.band->target);
}

std::optional<long long> Counts(const Run &r, long long sent) {
    return r.stepped ? std::optional<long long>(sent) : std::nullopt;
}

std::optional<uint32_t> BandValue(const Run &r, uint32_t Band::*member) {
    return r.band ? std::optional<uint32_t>((*r.band).*member) : std::nullopt;
}

inline constexpr double countsPerMilliampere = 64.0;
inline constexpr double spanCounts = 16.0 * countsPerMilliampere; // 4 to 20 mA

const char *const resultWords[] = {"done", "failed", "stopped"}; // by CalibrationOutcome

struct Column {
    const char *title;
    void (*put)(Row &row, const Run &r);
};

// clang-format off
const Column columns[] = {
    {"Date and time", [](Row &row, const Run &r) { Put(row, r.endedAt, std::strlen(r.endedAt)); }},
    {"Procedure", [](Row &row, const Run &r) { PutText(row, r.procedure == QMGEN2_PROC_BLANK ? "blank" : "solution"); }},
    {"Result", [](Row &row, const Run &r) { PutText(row, resultWords[r.outcome]); }},
    {"Outcome", [](Row &row, const Run &r) { PutText(row, r.outcomeText); }},
    {"Operator's name", [](Row &row, const Run &r) { PutText(row, r.operatorName); }},
    {"Product's name", [](Row &row, const Run &r) { PutText(row, r.productName); }},
    {"Part number", [](Row &row, const Run &r) { PutText(row, r.partNumber); }},
    {"COM port", [](Row &row, const Run &r) { if (r.comPort > 0) PutNumber(row, r.comPort); }},
    {"Firmware version", [](Row &row, const Run &r) { PutText(row, r.firmware); }},
    {"Solution current (mA)", [](Row &row, const Run &r) { PutNumber(row, r.current); }},
    {"GB value", [](Row &row, const Run &r) { PutNumber(row, r.gb); }},
    {"Target", [](Row &row, const Run &r) { PutNumber(row, BandValue(r, &Band::target)); }},
    {"Band lower", [](Row &row, const Run &r) { PutNumber(row, BandValue(r, &Band::lower)); }},
    {"Band upper", [](Row &row, const Run &r) { PutNumber(row, BandValue(r, &Band::upper)); }},
    {"Centre", [](Row &row, const Run &r) { PutNumber(row, BandValue(r, &Band::centre)); }},
    {"As found", [](Row &row, const Run &r) { PutNumber(row, r.asFound); }},
    {"As left", [](Row &row, const Run &r) { PutNumber(row, r.asLeft); }},
    {"IDP counts sent", [](Row &row, const Run &r) { PutNumber(row, Counts(r, r.idpSent)); }},
    {"DDP counts sent", [](Row &row, const Run &r) { PutNumber(row, Counts(r, r.ddpSent)); }},
    {"Deviation (counts)", [](Row &row, const Run &r) { PutNumber(row, Deviation(r)); }},
    // Both quotients are exact in binary, so the shortest form is the exact value.
    {"Deviation (mA)", [](Row &row, const Run &r) {
        if (const auto d = Deviation(r)) PutNumber(row, static_cast<double>(*d) / countsPerMilliampere); }},
    {"Deviation (% of span)", [](Row &row, const Run &r) {
        if (const auto d = Deviation(r)) PutNumber(row, static_cast<double>(*d) * 100.0 / spanCounts); }},
};
// clang-format on

void BuildHeader(Row &row) {
    for (const Column &column : columns) {
        if (&column != columns)
            Put(row, ',');
        PutText(row, column.title);
    }
    Put(row, "\r\n", 2);
}

void BuildRow(Row &row, const Run &r) {
    for (const Column &column : columns) {
        if (&column != columns)
            Put(row, ',');
        column.put(row, r);
    }
    Put(row, "\r\n", 2);
}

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

// Now, as local time with its offset from UTC ("2024-05-02T14:03:27+02:00");
// "" when the clock cannot be read.
void FormatNow(char *out, size_t size) {
    out[0] = '\0';
    const std::time_t now = std::time(nullptr);
    const std::tm *shared = std::localtime(&now);
    if (shared == nullptr)
        return;
    const std::tm local = *shared; // gmtime may reuse the same storage
    shared = std::gmtime(&now);
    if (shared == nullptr)
        return;
    const long long offset = (SecondsOf(local) - SecondsOf(*shared)) / 60; // minutes east of UTC
    if (offset <= -24 * 60 || offset >= 24 * 60)
        return;
    const int minutes = static_cast<int>(offset < 0 ? -offset : offset);
    std::snprintf(out, size, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

void CopyText(char *to, size_t size, const char *from) {
    std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

// A text item of the settings file into `to`; "" when it cannot be read.
void ReadSetting(int item, char *to, size_t size) {
    const char *value = nullptr;
    if (QMGEN2_Test_Info_GetItemValue(item, nullptr, &value) != 1)
        value = nullptr;
    CopyText(to, size, value);
}

// The location without surrounding spaces and tabs; "" when none is set.
void ReadLocation(char *to, size_t size) {
    to[0] = '\0';
    if (QMGEN2_Test_Info_FileExists() != 1) // a read would create it
        return;
    char raw[settingsTextSize];
    ReadSetting(QMGEN2_TEST_INFO_CERTIFICATE_LOCATION, raw, sizeof raw);
    const char *begin = raw + std::strspn(raw, " \t");
    size_t length = std::strlen(begin);
    while (length > 0 && (begin[length - 1] == ' ' || begin[length - 1] == '\t'))
        --length;
    std::snprintf(to, size, "%.*s", static_cast<int>(length), begin);
}

// The text that told the operator how the run ended.
void ReadOutcomeText(const CalibrationEvent &end) {
    if (end.outcome != CAL_OUTCOME_FAILED) {
        CopyText(run.outcomeText, sizeof run.outcomeText, end.text);
    } else if (run.popupText[0] != '\0') {
        CopyText(run.outcomeText, sizeof run.outcomeText, run.popupText);
    } else if (GetCtrlVal(QMGen2_PanelHandle, PANEL_MESSAGES, run.outcomeText,
                          static_cast<int>(sizeof run.outcomeText)) < 0) {
        run.outcomeText[0] = '\0';
    }
}

// 1 when the row went into the file, -1 when not.
int AppendRecord(const char *location) {
    char path[settingsTextSize + sizeof CALIBRATION_RECORD_FILE_NAME + 1];
    const char last = location[std::strlen(location) - 1];
    char separator[2] = {PathSeparator(), '\0'};
    if (last == '/' || last == PathSeparator())
        separator[0] = '\0';
    const int n =
        std::snprintf(path, sizeof path, "%s%s%s", location, separator, CALIBRATION_RECORD_FILE_NAME);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path)
        return -1;
    static Row header;
    static Row row;
    header = Row{};
    row = Row{};
    BuildHeader(header);
    BuildRow(row, run);
    if (header.overflow || row.overflow)
        return -1;
    return AppendToFile(path, row.text, static_cast<long long>(row.length), header.text);
}

void EndRun(const CalibrationEvent &end) {
    char location[settingsTextSize];
    ReadLocation(location, sizeof location);
    if (location[0] == '\0')
        return;
    run.outcome = end.outcome;
    FormatNow(run.endedAt, sizeof run.endedAt);
    ReadOutcomeText(end);
    ReadSetting(QMGEN2_TEST_INFO_OPERATOR_NAME, run.operatorName, sizeof run.operatorName);
    ReadSetting(QMGEN2_TEST_INFO_PRODUCT_NAME, run.productName, sizeof run.productName);
    ReadSetting(QMGEN2_TEST_INFO_PART_NUMBER, run.partNumber, sizeof run.partNumber);
    if (AppendRecord(location) == 1)
        return;
    // After the outcome's own text, which stays as it is.
    char line[sizeof notWrittenText + settingsTextSize];
    std::snprintf(line, sizeof line, "%s%s", notWrittenText, location);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_MESSAGES, line);
}

} // namespace

void CalibrationRecord_OnEvent(const CalibrationEvent &event) {
    switch (event.kind) {
    case CAL_EVENT_BEGIN:
        run = Run{};
        run.procedure = event.procedure;
        run.comPort = SerialCom_IsOpen() == 1 ? SerialCom_PortNumber() : 0;
        CopyText(run.firmware, sizeof run.firmware, QMGen2_FirmwareVersionStr);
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
            run.band = Band{event.target, event.lower, event.upper, event.centre};
        break;
    case CAL_EVENT_STEP:
        run.stepped = true;
        if (event.command == HOST_DEV_CMD_IDP)
            run.idpSent += event.n;
        else if (event.command == HOST_DEV_CMD_DDP)
            run.ddpSent += event.n;
        if (event.command == HOST_DEV_CMD_IDP || event.command == HOST_DEV_CMD_DDP)
            run.adjustedSinceReading = true;
        break;
    case CAL_EVENT_READING:
        if (!run.asFound)
            run.asFound = event.value;
        run.readBefore = run.asLeft;
        run.asLeft = event.value;
        run.adjustedSinceReading = false;
        break;
    case CAL_EVENT_POPUP:
        CopyText(run.popupText, sizeof run.popupText, event.text);
        break;
    case CAL_EVENT_END:
        // A save that follows a step without a reading after it: the step took
        // back the one before it, so the device stands where it was read before.
        if (event.outcome == CAL_OUTCOME_DONE && run.adjustedSinceReading && run.readBefore)
            run.asLeft = run.readBefore;
        EndRun(event);
        break;
    }
}
