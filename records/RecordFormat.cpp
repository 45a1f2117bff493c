// RecordFormat.cpp - the record's column table, its rows, and splitting a
// record into rows and fields.
//
// Invariant: the column table below is the only place that fixes the order
// of the header and of every row.
#include "records/RecordFormat.h"

#include "genutil/GenUtil.h"

#include <cstring>
#include <optional>

namespace {

using Row = CalibrationRecordRow;
using Run = CalibrationRun;
using Band = CalibrationBand;

const char *previousRowHash = ""; // the row being built names it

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
    const int n = GEN_UTIL_FormatNumber(digits, sizeof digits, value);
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

const char *ToleranceWords(const Run &r, const std::optional<uint32_t> &reading) {
    switch (CalibrationRun_Judge(r, reading)) {
    case CALIBRATION_IN_TOLERANCE:
        return "in tolerance";
    case CALIBRATION_OUT_OF_TOLERANCE:
        return "out of tolerance";
    default:
        return "";
    }
}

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
    {"Result", [](Row &row, const Run &r) { PutText(row, resultWords[static_cast<int>(r.outcome.result)]); }},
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
    {"Serial number", [](Row &row, const Run &r) { PutText(row, r.serialNumber); }},
    {"Host name", [](Row &row, const Run &r) { PutText(row, r.hostName); }},
    {"Solution current (mA)", [](Row &row, const Run &r) { PutNumber(row, r.current); }},
    {"Reference meter", [](Row &row, const Run &r) { if (r.procedure != QMGEN2_PROC_BLANK) PutText(row, r.referenceId); }},
    {"Reference due date", [](Row &row, const Run &r) { if (r.procedure != QMGEN2_PROC_BLANK) PutText(row, r.referenceDue); }},
    {"GB value", [](Row &row, const Run &r) { PutNumber(row, r.gb); }},
    {"Target", [](Row &row, const Run &r) { PutNumber(row, BandValue(r, &Band::target)); }},
    {"Band lower", [](Row &row, const Run &r) { PutNumber(row, BandValue(r, &Band::lower)); }},
    {"Band upper", [](Row &row, const Run &r) { PutNumber(row, BandValue(r, &Band::upper)); }},
    {"Centre", [](Row &row, const Run &r) { PutNumber(row, BandValue(r, &Band::centre)); }},
    {"As found", [](Row &row, const Run &r) { PutNumber(row, r.asFound); }},
    {"As found verdict", [](Row &row, const Run &r) { PutText(row, ToleranceWords(r, r.asFound)); }},
    {"As left", [](Row &row, const Run &r) { PutNumber(row, r.asLeft); }},
    {"As left spread", [](Row &row, const Run &r) { PutNumber(row, r.asLeftSpread); }},
    {"As left verdict", [](Row &row, const Run &r) { PutText(row, ToleranceWords(r, r.asLeft)); }},
    {"IDP counts sent", [](Row &row, const Run &r) { PutNumber(row, Counts(r, r.idpSent)); }},
    {"DDP counts sent", [](Row &row, const Run &r) { PutNumber(row, Counts(r, r.ddpSent)); }},
    {"Deviation (counts)", [](Row &row, const Run &r) { PutNumber(row, Deviation(r)); }},
    {"Deviation (mA)", [](Row &row, const Run &r) { PutNumber(row, CalibrationRun_DeviationMilliampere(r)); }},
    {"Deviation (% of span)", [](Row &row, const Run &r) { PutNumber(row, CalibrationRun_DeviationPercentOfSpan(r)); }},
    {"Verdict", [](Row &row, const Run &r) { if (r.certificate[0] != '\0') PutText(row, CalibrationRun_VerdictWord(CalibrationRun_Verdict(r))); }},
    {"Certificate number", [](Row &row, const Run &r) { PutText(row, r.certificate); }, CALIBRATION_RECORD_CERTIFICATE},
    {"Certificate SHA-256", [](Row &row, const Run &r) { PutText(row, r.certificateSha256); }, CALIBRATION_RECORD_CERTIFICATE_SHA},
    {"Previous row hash", [](Row &row, const Run &) { PutText(row, previousRowHash); }, CALIBRATION_RECORD_PREVIOUS_HASH},
    // The row's own hash, over every byte in front of it: BuildRow puts it.
    {"Row hash", nullptr, CALIBRATION_RECORD_ROW_HASH},
};
// clang-format on

// Every layout that a version of the program has written rows of the
// chain in, by its number of columns, with the place of its first chain
// field (the certificate's number; its SHA-256, the previous row's hash and
// the row's own hash follow it). A record keeps the rows of older versions
// as they were written, so each is read by its own layout.
struct ChainedLayout {
    size_t columns;
    int certificate;
};
const ChainedLayout chainedLayouts[] = {
    {27, 23},                                 // the first chained rows
    {28, 24},                                 // "As left spread"
    {sizeof columns / sizeof columns[0], -1}, // this version's (its places from the table)
};

const ChainedLayout *LayoutOf(const CalibrationRecordEntry &entry) {
    for (const ChainedLayout &layout : chainedLayouts)
        if (entry.fields.size() == layout.columns)
            return &layout;
    return nullptr;
}

} // namespace

int CalibrationRecord_ColumnOf(CalibrationRecordColumn column) {
    for (const Column &c : columns)
        if (c.role == column)
            return static_cast<int>(&c - columns);
    return -1;
}

int CalibrationRecord_ColumnOf(const CalibrationRecordEntry &entry, CalibrationRecordColumn column) {
    const ChainedLayout *layout = LayoutOf(entry);
    if (layout == nullptr || layout->certificate < 0)
        return CalibrationRecord_ColumnOf(column);
    return layout->certificate + (column - CALIBRATION_RECORD_CERTIFICATE);
}

int CalibrationRecord_ColumnCount(void) {
    return static_cast<int>(sizeof columns / sizeof columns[0]);
}

void CalibrationRecord_BuildHeader(CalibrationRecordRow &row) {
    for (const Column &column : columns) {
        if (&column != columns)
            Put(row, ',');
        PutText(row, column.title);
    }
    Put(row, "\r\n", 2);
}

void CalibrationRecord_PutText(CalibrationRecordRow &row, const char *text) {
    PutText(row, text);
}

void CalibrationRecord_PutSeparator(CalibrationRecordRow &row) {
    Put(row, ',');
}

void CalibrationRecord_PutOwnHash(CalibrationRecordRow &row) {
    char hash[65];
    GEN_UTIL_Sha256Hex(row.text, row.length, hash);
    Put(row, hash, 64);
}

void CalibrationRecord_PutLineEnd(CalibrationRecordRow &row) {
    Put(row, "\r\n", 2);
}

void CalibrationRecord_BuildRow(CalibrationRecordRow &row, const CalibrationRun &r,
                                const char *previousHash) {
    previousRowHash = previousHash;
    for (const Column &column : columns) {
        if (&column != columns)
            Put(row, ',');
        if (column.put != nullptr)
            column.put(row, r);
        else
            CalibrationRecord_PutOwnHash(row);
    }
    Put(row, "\r\n", 2);
    previousRowHash = "";
}

void CalibrationRecord_Split(const std::string &bytes, std::vector<CalibrationRecordEntry> &entries) {
    entries.clear();
    CalibrationRecordEntry entry;
    std::string field;
    bool quoted = false;
    size_t at = 0;
    const auto endEntry = [&](size_t end) {
        entry.end = end;
        entry.fields.push_back(field);
        if (entry.end > entry.begin)
            entries.push_back(entry);
        entry = CalibrationRecordEntry{};
        field.clear();
    };
    for (; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (quoted) {
            if (c == '"' && at + 1 < bytes.size() && bytes[at + 1] == '"') {
                field += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            entry.fields.push_back(field);
            field.clear();
        } else if (c == '\n') {
            endEntry(at > entry.begin && bytes[at - 1] == '\r' ? at - 1 : at);
            entry.begin = at + 1;
        } else if (c != '\r' || at + 1 >= bytes.size() || bytes[at + 1] != '\n') {
            field += c;
        }
    }
    if (entry.begin < bytes.size())
        endEntry(bytes.size());
}

const std::string &CalibrationRecord_Field(const CalibrationRecordEntry &entry, int column) {
    static const std::string none;
    return column >= 0 && column < static_cast<int>(entry.fields.size())
               ? entry.fields[static_cast<size_t>(column)]
               : none;
}

const std::string &CalibrationRecord_Field(const CalibrationRecordEntry &entry,
                                           CalibrationRecordColumn column) {
    return CalibrationRecord_Field(entry, CalibrationRecord_ColumnOf(entry, column));
}

bool CalibrationRecord_IsHash(const std::string &field) {
    if (field.size() != 64)
        return false;
    for (char c : field)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool CalibrationRecord_IsChained(const CalibrationRecordEntry &entry) {
    return LayoutOf(entry) != nullptr &&
           CalibrationRecord_IsHash(CalibrationRecord_Field(entry, CALIBRATION_RECORD_PREVIOUS_HASH)) &&
           CalibrationRecord_IsHash(CalibrationRecord_Field(entry, CALIBRATION_RECORD_ROW_HASH));
}
