// CalibrationRecord.cpp - one CSV row per calibration run, appended to the
// file in the settings file's certificate storage location.
//
// Invariants: a row is built whole in a fixed buffer before anything is
// written; a row that does not fit is not written at all. The column table
// below is the only place that fixes the order of the header and of every row.
#include "calibration/CalibrationRecord.h"

#include "calibration/CalibrationCertificate.h"
#include "calibration/CalibrationRecordFile.h"
#include "calibration/QMGen2Calibration.h"
#include "genutil/GenUtil.h"
#include "platform/files.h"
#include "programstate/QMGen2Texts.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

const char *const notWrittenText = QMGEN2_TEXT_RECORD_NOT_WRITTEN;

char previousRowHash[65]; // the row being built names it

inline constexpr int rowSize =
    8192; // every text field (a settings value or a message at most) doubled, and the numbers

using Run = CalibrationRun;
using Band = CalibrationBand;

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

template <typename Number> void PutNumber(Row &row, Number value) {
    char digits[64];
    const int n = CalibrationRun_FormatNumber(digits, sizeof digits, value);
    if (n < 0) {
        row.overflow = true;
        return;
    }
    Put(row, digits, static_cast<size_t>(n));
}

template <typename Number> void PutNumber(Row &row, const std::optional<Number> &value) {
    if (value)
        PutNumber(row, *value);
}

std::optional<long long> Deviation(const Run &r) {
    return CalibrationRun_Deviation(r);
}

std::optional<long long> Counts(const Run &r, long long sent) {
    return CalibrationRun_CountsSent(r, sent);
}

std::optional<uint32_t> BandValue(const Run &r, uint32_t Band::*member) {
    return r.band ? std::optional<uint32_t>((*r.band).*member) : std::nullopt;
}

const char *const resultWords[] = {"done", "failed", "stopped", "unknown"}; // by CalibrationResult

inline constexpr int noRole = -1;

struct Column {
    const char *title;
    void (*put)(Row &row, const Run &r);
    int role = noRole; // a CalibrationRecordColumn that reading back looks for
};

// clang-format off
const Column columns[] = {
    {"Date and time", [](Row &row, const Run &r) { Put(row, r.endedAt, std::strlen(r.endedAt)); }},
    {"Procedure", [](Row &row, const Run &r) { PutText(row, r.procedure == QMGEN2_PROC_BLANK ? "blank" : "solution"); }},
    {"Result", [](Row &row, const Run &r) { PutText(row, resultWords[r.outcome.result]); }},
    {"Outcome", [](Row &row, const Run &r) {
        static char text[sizeof r.outcome.message * 3];
        GEN_UTIL_CopyAsFileText(text, sizeof text, r.outcome.message, 1);
        PutText(row, text); }},
    {"Approach", [](Row &row, const Run &r) { PutText(row, r.approach); }},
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
    {"Deviation (mA)", [](Row &row, const Run &r) { PutNumber(row, CalibrationRun_DeviationMilliampere(r)); }},
    {"Deviation (% of span)", [](Row &row, const Run &r) { PutNumber(row, CalibrationRun_DeviationPercentOfSpan(r)); }},
    {"Certificate number", [](Row &row, const Run &r) { PutText(row, r.certificate); }, CALIBRATION_RECORD_CERTIFICATE},
    {"Certificate SHA-256", [](Row &row, const Run &r) { PutText(row, r.certificateSha256); }, CALIBRATION_RECORD_CERTIFICATE_SHA},
    {"Previous row hash", [](Row &row, const Run &) { PutText(row, previousRowHash); }, CALIBRATION_RECORD_PREVIOUS_HASH},
    // The row's own hash, over every byte in front of it: BuildRow puts it.
    {"Row hash", nullptr, CALIBRATION_RECORD_ROW_HASH},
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
        if (column.put != nullptr) {
            column.put(row, r);
        } else {
            char hash[65];
            GEN_UTIL_Sha256Hex(row.text, row.length, hash);
            Put(row, hash, 64);
        }
    }
    Put(row, "\r\n", 2);
}

// 1 when the row went into the file, -1 when not. The records folder's
// lock is held.
int AppendRecord(const Run &r) {
    char path[CALIBRATION_SETTING_SIZE + sizeof CALIBRATION_RECORD_FILE_NAME + 1];
    if (CalibrationRun_PathIn(path, sizeof path, r.location, CALIBRATION_RECORD_FILE_NAME) != 1)
        return -1;
    static Row header;
    static Row row;
    header = Row{};
    row = Row{};
    BuildHeader(header);
    if (header.overflow)
        return -1;
    // The chain goes on from what the file holds now.
    static CalibrationRecordText text;
    if (CalibrationRecord_Read(path, text) < 0)
        return -1;
    std::snprintf(previousRowHash, sizeof previousRowHash, "%s",
                  CalibrationRecord_ChainAnchor(text, header.text).c_str());
    text = CalibrationRecordText{};
    BuildRow(row, r);
    if (row.overflow)
        return -1;
    return AppendToFile(path, row.text, static_cast<long long>(row.length), header.text);
}

} // namespace

int CalibrationRecord_ColumnOf(CalibrationRecordColumn column) {
    for (const Column &c : columns)
        if (c.role == column)
            return static_cast<int>(&c - columns);
    return -1;
}

int CalibrationRecord_ColumnCount(void) {
    return static_cast<int>(sizeof columns / sizeof columns[0]);
}

void CalibrationRecord_Write(CalibrationRun &run) {
    char lockPath[CALIBRATION_SETTING_SIZE + sizeof CALIBRATION_RECORD_LOCK_FILE_NAME + 1];
    const bool issue = run.outcome.result == CAL_OUTCOME_DONE || run.outcome.result == CAL_OUTCOME_UNKNOWN;
    run.certificate[0] = '\0';
    run.certificateSha256[0] = '\0';
    // Another station that shares the folder neither numbers nor appends meanwhile.
    ClearFileFailure();
    const int lock =
        CalibrationRun_PathIn(lockPath, sizeof lockPath, run.location, CALIBRATION_RECORD_LOCK_FILE_NAME) == 1
            ? TakeFileLock(lockPath, CALIBRATION_RECORD_LOCK_WAIT_MS)
            : -1;
    if (lock < 0) {
        if (issue)
            CalibrationRun_TellNotWritten(QMGEN2_TEXT_CERTIFICATE_NOT_WRITTEN, run.location);
        CalibrationRun_TellNotWritten(notWrittenText, run.location);
        return;
    }
    if (issue)
        CalibrationCertificate_Issue(run);
    CalibrationRecord_Append(run);
    ReleaseFileLock(lock);
}

void CalibrationRecord_Append(const CalibrationRun &run) {
    ClearFileFailure();
    if (AppendRecord(run) != 1)
        CalibrationRun_TellNotWritten(notWrittenText, run.location);
}
