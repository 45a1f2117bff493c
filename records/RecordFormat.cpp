// RecordFormat.cpp - the record's column table, its rows, and splitting a
// record into rows and fields.
//
// Invariant: the column table below is the only place that fixes the order
// of the header and of every row.
#include "records/RecordFormat.h"

#include "genutil/GenUtil.h"
#include "platform/files.h"
#include "records/RecordChain.h"

#include <cstring>
#include <optional>

namespace {

using Row = CalibrationRecordRow;
using Run = CalibrationRun;
using Band = CalibrationBand;

// Adds all of the bytes or none, and keeps one byte free for the closing zero. Overflow sticks:
// after one piece that did not fit, later shorter ones are refused too, so a row never goes on
// behind a gap. Whoever builds a row must look at overflow before using it.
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
    // strchr also finds the closing zero of its list, so without the first test an empty text
    // would count as a formula and get an apostrophe.
    const bool formula = text[0] != '\0' && std::strchr("=+-@\t\r", text[0]) != nullptr;
    const bool quoted = std::strpbrk(text, ",\"\r\n") != nullptr;
    // The opening quote goes in front of the apostrophe, which makes the apostrophe part of the
    // field's content. The text =a,"b" becomes "'=a,""b""" in the row.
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

// Numbers bypass PutText, so a negative one such as -5 gets no apostrophe and stays a number to a
// spreadsheet. A number that cannot be formatted marks the row as overflowed instead of leaving
// its field silently empty.
template <typename Number> void PutNumber(Row &row, Number value) {
    char digits[64];
    const int n = GEN_UTIL_FormatNumber(digits, sizeof digits, value);
    if (n < 0) {
        row.overflow = true;
        return;
    }
    Put(row, digits, static_cast<size_t>(n));
}

// A value that the run never reached leaves its field empty; the comma that the row builder puts
// still holds its place.
template <typename Number> void PutNumber(Row &row, const std::optional<Number> &value) {
    if (value)
        PutNumber(row, *value);
}

// The put functions of the table take only the row and the run, so the seal reaches them through
// this pointer. It is set only while CalibrationRecord_BuildRow walks the columns, which is one
// reason why two rows cannot be built at once.
const CalibrationRecordSeal *sealing = nullptr; // what seals the row being built

// Sequence numbers start at 1; 0 or a missing seal leaves the field empty.
void PutSequence(Row &row, const Run &) {
    if (sealing != nullptr && sealing->sequence > 0)
        PutNumber(row, sealing->sequence);
}
void PutStationKey(Row &row, const Run &) {
    if (sealing != nullptr && sealing->key != nullptr)
        Put(row, sealing->key->publicHex.data(), sealing->key->publicHex.size());
}
void PutPreviousHash(Row &row, const Run &) {
    if (sealing != nullptr)
        Put(row, sealing->previousHash, std::strlen(sealing->previousHash));
}

std::optional<long long> Deviation(const Run &r) {
    return CalibrationRun_Deviation(r);
}

std::optional<long long> Counts(const Run &r, long long sent) {
    return CalibrationRun_CountsSent(r, sent);
}

// The member pointer picks the field of the band; without a band the result is empty, and so is
// the column.
std::optional<uint32_t> BandValue(const Run &r, uint32_t Band::*member) {
    return r.band ? std::optional<uint32_t>((*r.band).*member) : std::nullopt;
}

// Indexed by the enum's value without a range check, so the order here must follow
// CalibrationResult, and a result added there needs its word here.
const char *const resultWords[] = {"done", "failed", "stopped", "unknown"}; // by CalibrationResult

// A reading that cannot be judged gives an empty text, not a verdict.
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

// One column of the record. A null put marks a field that depends on the bytes in front of it or
// on the row's hash, which CalibrationRecord_BuildRow writes itself. The role is also the index
// into CalibrationRecordLayout::at, by which a column is found again when a file is read.
struct Column {
    const char *title;
    void (*put)(Row &row, const Run &r);
    int role = noRole; // a CalibrationRecordColumn that reading back looks for
};

// clang-format off
const Column columns[] = {
    {"Date and time", [](Row &row, const Run &r) { Put(row, r.endedAt, std::strlen(r.endedAt)); }, CALIBRATION_RECORD_DATE},
    {"Procedure", [](Row &row, const Run &r) { PutText(row, r.procedure == QMGEN2_PROC_BLANK ? "blank" : "solution"); }},
    {"Result", [](Row &row, const Run &r) { PutText(row, resultWords[static_cast<int>(r.outcome.result)]); }},
    {"Outcome", [](Row &row, const Run &r) {
        // Static storage is enough because PutText copies the text into the row before the buffer
        // can be used again.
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
    {"Sequence number", PutSequence, CALIBRATION_RECORD_SEQUENCE},
    {"Station key", PutStationKey, CALIBRATION_RECORD_STATION_KEY},
    {"Previous row hash", PutPreviousHash, CALIBRATION_RECORD_PREVIOUS_HASH},
    // The row's own hash, over every byte in front of it, and its signature: BuildRow puts them.
    {"Row hash", nullptr, CALIBRATION_RECORD_ROW_HASH},
    {"Signature", nullptr, CALIBRATION_RECORD_SIGNATURE},
};
// clang-format on

// Every layout that a version of the program has written rows of the
// chain in, by its number of columns, with the place of its first chain
// field (the certificate's number; its SHA-256, the previous row's hash and
// the row's own hash follow it). A record keeps the rows of older versions
// as they were written, so each is read by its own layout.
struct ChainedLayout {
    // The number of fields is the only thing that identifies a layout, so no two entries may share
    // it.
    size_t columns;
    int certificate;
};
// In the first form the four chain fields are the last of the row: 23 to 26 of 27, or 24 to 27 of
// 28. The last entry follows the table, now 38 columns. Once a column is added or removed, rows of
// 38 fields match no entry here any more and need one of their own.
const ChainedLayout chainedLayouts[] = {
    {27, 23},                                 // the first chained rows
    {28, 24},                                 // "As left spread"
    {sizeof columns / sizeof columns[0], -1}, // this version's (its places from the table)
};

// Null for a number of fields that no listed layout has, such as a row older than the chain.
const ChainedLayout *LayoutOf(const CalibrationRecordEntry &entry) {
    for (const ChainedLayout &layout : chainedLayouts)
        if (entry.fields.size() == layout.columns)
            return &layout;
    return nullptr;
}

} // namespace

const char *CalibrationRecord_ResultWord(CalibrationResult result) {
    return resultWords[static_cast<int>(result)];
}

// The place in the table is the place in the row, counted from 0; -1 when no column has the role.
int CalibrationRecord_ColumnOf(CalibrationRecordColumn column) {
    for (const Column &c : columns)
        if (c.role == column)
            return static_cast<int>(&c - columns);
    return -1;
}

// Rows of this version and rows of an unlisted length both use the table's places. For an unlisted
// length a place may lie past the row's end, which CalibrationRecord_Field turns into an empty
// text.
int CalibrationRecord_ColumnOf(const CalibrationRecordEntry &entry, CalibrationRecordColumn column) {
    const ChainedLayout *layout = LayoutOf(entry);
    if (layout == nullptr || layout->certificate < 0)
        return CalibrationRecord_ColumnOf(column);
    // The first form of the chain: the number, its SHA-256, the previous and the row's hash.
    switch (column) {
    case CALIBRATION_RECORD_CERTIFICATE:
        return layout->certificate;
    case CALIBRATION_RECORD_CERTIFICATE_SHA:
        return layout->certificate + 1;
    case CALIBRATION_RECORD_PREVIOUS_HASH:
        return layout->certificate + 2;
    case CALIBRATION_RECORD_ROW_HASH:
        return layout->certificate + 3;
    case CALIBRATION_RECORD_DATE:
        return 0;
    // The first form had no sequence number, station key or signature; -1 makes them read as
    // empty.
    default:
        return -1;
    }
}

int CalibrationRecord_ColumnCount(void) {
    return static_cast<int>(sizeof columns / sizeof columns[0]);
}

// The titles come from the same table, in the same order, as the fields of
// CalibrationRecord_BuildRow, so header and rows cannot drift apart.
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

// Hashes everything in the row so far. The separator in front of the hash field must therefore be
// put first, because the chain's rule counts it among the hashed bytes.
void CalibrationRecord_PutOwnHash(CalibrationRecordRow &row) {
    char hash[65];
    GEN_UTIL_Sha256Hex(row.text, row.length, hash);
    Put(row, hash, 64);
}

void CalibrationRecord_PutLineEnd(CalibrationRecordRow &row) {
    Put(row, "\r\n", 2);
}

// Fills an empty row from left to right; the order matters, since the hash covers all bytes in
// front of it and the signature covers the hash. Bytes already in the row would be hashed along
// with it. The hash handed back means nothing when row.overflow is set.
void CalibrationRecord_BuildRow(CalibrationRecordRow &row, const CalibrationRun &r,
                                const CalibrationRecordSeal &seal, std::string *hash) {
    sealing = &seal;
    std::string own;
    for (const Column &column : columns) {
        if (&column != columns)
            Put(row, ',');
        if (column.put != nullptr) {
            column.put(row, r);
        } else if (column.role == CALIBRATION_RECORD_ROW_HASH) {
            // The comma in front of this field is already in the row, so it is hashed too, as the
            // chain's rule asks.
            own = RecordChain_Hash(row.text, row.length);
            Put(row, own.data(), own.size());
        } else if (seal.key != nullptr) {
            // Signs the hash computed one column earlier, so "Row hash" must stay in front of
            // "Signature" in the table. Without a key the field stays empty.
            const std::string signature = RecordSigning_Sign(*seal.key, RECORD_SIGNING_ROW, own);
            if (signature.empty())
                row.overflow = true; // never a row that claims a signature it lacks
            Put(row, signature.data(), signature.size());
        }
    }
    Put(row, "\r\n", 2);
    // The seal belongs to the caller and may be gone after the return, so the pointer must not
    // outlive this call.
    sealing = nullptr;
    if (hash != nullptr)
        *hash = own;
}

// ---- splitting ----

namespace {

// The bytes that end an unquoted run of a field.
struct Specials {
    // CR is left out on purpose of the table: it is ordinary content unless it turns out to stand
    // right before the LF that ends the line. The casts keep bytes above 127 from becoming
    // negative indexes.
    bool of[256] = {};
    Specials() {
        of[static_cast<unsigned char>(',')] = of[static_cast<unsigned char>('"')] =
            of[static_cast<unsigned char>('\n')] = true;
    }
};
const Specials specials;

// Where the content of a line stops: 2 for "ab" followed by CR LF, by LF or by nothing. A lone CR
// at the end counts as content.
size_t LineEndAt(const std::string &raw) {
    const size_t size = raw.size();
    return size >= 2 && raw[size - 2] == '\r' && raw[size - 1] == '\n' ? size - 2
           : size >= 1 && raw[size - 1] == '\n'                        ? size - 1
                                                                       : size;
}

} // namespace

// Takes bytes up to the end of the current line, or the whole piece when the line goes on, and
// returns how many it took. The state between two bytes lives in members, so a piece may end
// anywhere, even inside a quoted field or between two doubled quotes. Ended tells that the line,
// or a piece of an overlong one, is complete; its last field is still open until Close.
size_t CalibrationRecordSplitter::Consume(const char *p, size_t n, bool &ended) {
    CalibrationRecordLine &line = line_;
    ended = false;
    if (line.overlong) {
        // No row: cut where its line ends, quotes or not, in pieces.
        const size_t room = CALIBRATION_RECORD_MAX_LINE - line.raw.size();
        const char *end = static_cast<const char *>(std::memchr(p, '\n', n < room ? n : room));
        const size_t taken = end != nullptr ? static_cast<size_t>(end - p) + 1 : (n < room ? n : room);
        line.raw.append(p, taken);
        ended = end != nullptr || line.raw.size() >= CALIBRATION_RECORD_MAX_LINE;
        line.last = end != nullptr;
        return taken;
    }
    // Bytes of this line taken by earlier calls; adding them makes fieldAt count from the start of
    // the line, not of the piece.
    const size_t base = line.raw.size();
    // Past this many bytes of the piece the line is longer than any row.
    const size_t limit = CALIBRATION_RECORD_MAX_LINE - base;
    size_t i = 0;
    while (i < n) {
        // A line of exactly CALIBRATION_RECORD_MAX_LINE bytes, its LF included, is still a row.
        // With one byte more, the fields split so far are dropped, raw is handed over as a first
        // piece, and the branch above takes the rest.
        if (i >= limit) {
            line.raw.append(p, i);
            line.overlong = true;
            line.last = false;
            line.fields.clear();
            line.fieldAt.clear();
            count_ = 0;
            ended = true;
            return i;
        }
        if (!fieldOpen_) {
            line.fieldAt.push_back(base + i);
            fieldOpen_ = true;
        }
        const size_t stop = n < limit ? n : limit;
        if (quoted_) {
            // A quote inside a quoted part is judged by the byte after it, which may come only
            // with the next piece. For "a""b" the second quote is followed by another, so one
            // quote is added to the field; the last is followed by a comma or line end and closes
            // the part.
            if (quoteSeen_) {
                quoteSeen_ = false;
                if (p[i] == '"') {
                    field_ += '"';
                    ++i;
                    continue;
                }
                quoted_ = false; // the quote closed the quoted part; p[i] is read as unquoted
                continue;
            }
            // Commas and LFs up to the next quote are content, so one row may span several lines
            // of text.
            const char *quote = static_cast<const char *>(std::memchr(p + i, '"', stop - i));
            const size_t to = quote != nullptr ? static_cast<size_t>(quote - p) : stop;
            field_.append(p + i, to - i);
            i = to;
            if (quote != nullptr) {
                quoteSeen_ = true;
                ++i;
            }
            continue;
        }
        size_t j = i;
        while (j < stop && !specials.of[static_cast<unsigned char>(p[j])])
            ++j;
        field_.append(p + i, j - i);
        i = j;
        // Back to the loop's head, which either ends the piece or finds the line overlong.
        if (i >= stop)
            continue;
        const char c = p[i++];
        // A quote opens a quoted part in the middle of a field as well: a"b,c" is the single field
        // ab,c.
        if (c == '"') {
            quoted_ = true;
        } else if (c == ',') {
            EndField();
        } else { // the line ends; a CR right before its LF belongs to the line end
            // The byte in front of the LF may have come with the previous piece, hence raw.back().
            // Looking at the raw byte as well as the field keeps a quoted CR: when a field ends in
            // CR and then its closing quote, the byte before the LF is the quote, and the CR
            // stays.
            const char before = i >= 2 ? p[i - 2] : (base > 0 ? line.raw.back() : '\0');
            if (!field_.empty() && field_.back() == '\r' && before == '\r')
                field_.pop_back();
            line.raw.append(p, i);
            ended = true;
            return i;
        }
    }
    line.raw.append(p, i);
    return i;
}

// Strings left from the previous line are overwritten in place, which saves an allocation for each
// field. Until Close trims the vector, only its first count_ entries belong to this line.
void CalibrationRecordSplitter::EndField() {
    std::vector<std::string> &fields = line_.fields;
    if (count_ < fields.size())
        fields[count_].assign(field_);
    else
        fields.push_back(field_);
    ++count_;
    field_.clear();
    fieldOpen_ = false;
}

// Completes the line once its bytes are in. A quoted part still open at the end of the bytes is
// accepted with what it holds.
void CalibrationRecordSplitter::Close() {
    CalibrationRecordLine &line = line_;
    if (line.overlong) {
        line.contentEnd = line.last ? LineEndAt(line.raw) : line.raw.size();
        return;
    }
    quoteSeen_ = false;
    // A last field that holds nothing (a line ending in a comma, or empty) begins where the line ends.
    if (line.fieldAt.size() < count_ + 1)
        line.fieldAt.push_back(line.raw.size());
    EndField();
    // Drops what a longer line before left behind, such as 11 strings when 27 fields follow 38.
    line.fields.resize(count_);
    line.contentEnd = LineEndAt(line.raw);
}

// Prepares for the next line, or for the next piece of an overlong one, whose mark must survive
// until its LF is found. The fields are not cleared, since EndField reuses them.
void CalibrationRecordSplitter::Reset() {
    const bool continues = line_.overlong && !line_.last;
    line_.raw.clear();
    line_.fieldAt.clear();
    line_.contentEnd = 0;
    line_.overlong = continues;
    line_.last = !continues;
    count_ = 0;
    field_.clear();
    quoted_ = quoteSeen_ = fieldOpen_ = false;
}

CalibrationRecordReader::~CalibrationRecordReader() {
    if (file_ >= 0)
        CVI_CloseFile(file_);
}

// Returns 1 when open, 0 without a file, -1 when it cannot be opened, -2 when it is too large. A
// file still open from an earlier call is closed first, so one reader can serve several files in
// turn.
int CalibrationRecordReader::Open(const char *path) {
    if (file_ >= 0)
        CVI_CloseFile(file_);
    size_ = 0;
    tail_.clear();
    file_ = CVI_OpenFile(path, VAL_READ_ONLY);
    if (file_ < 0 && FileFailureKind() == FILE_FAILURE_MISSING) {
        ClearFileFailure(); // no record yet is no failure
        return 0;
    }
    if (file_ < 0)
        return -1;
    long long size = 0;
    // If the size cannot be had here, the running count in ReadPiece still enforces the bound.
    if (FileExists(path, &size) == 1 && size > CALIBRATION_RECORD_MAX_BYTES) {
        CVI_CloseFile(file_);
        file_ = -1;
        return -2;
    }
    return 1;
}

// Returns the number of bytes read, 0 at the end or with no file open, and below 0 on failure.
long long CalibrationRecordReader::ReadPiece(char *bytes, size_t count) {
    if (file_ < 0)
        return 0;
    const long long got = CVI_ReadFile(file_, bytes, static_cast<long long>(count));
    if (got > 0) {
        size_ += got;
        if (size_ > CALIBRATION_RECORD_MAX_BYTES)
            return -1; // grew past the bound while read
    }
    return got;
}

// ---- layouts ----

namespace {

const char headerFirst[] = "Date and time", headerSecond[] = "Procedure";

int TitleIndex(const std::string &title) {
    for (const Column &c : columns)
        if (title == c.title)
            return static_cast<int>(&c - columns);
    return -1;
}

} // namespace

// Returns 1 for a header that can be read by, 0 for a line that is no header, and -1 for one that
// begins like a header but has an unknown title or an incomplete set of chain columns. Places are
// taken from the titles found, so older headers with fewer columns work too.
int CalibrationRecord_HeaderLayout(const CalibrationRecordLine &line, CalibrationRecordLayout &layout) {
    layout = CalibrationRecordLayout{};
    if (line.overlong || line.fields.size() < 2 || line.fields[0] != headerFirst ||
        line.fields[1] != headerSecond)
        return 0;
    layout.fields = static_cast<int>(line.fields.size());
    // Current means this version's titles, all of them and each in its own place; one swapped pair
    // is enough to make it false.
    bool current = line.fields.size() == static_cast<size_t>(CalibrationRecord_ColumnCount());
    for (size_t i = 0; i < line.fields.size(); ++i) {
        const int index = TitleIndex(line.fields[i]);
        if (index < 0)
            return -1;
        current = current && index == static_cast<int>(i);
        if (columns[index].role != noRole)
            layout.at[columns[index].role] = static_cast<int>(i);
    }
    layout.current = current;
    // The chain's columns come in one of its forms, whole: the first
    // (certificate SHA-256, previous and row hash) or this version's (all of
    // them, in its order). A header that lost some of them is no header of the record.
    const int *at = layout.at;
    const bool first = at[CALIBRATION_RECORD_CERTIFICATE_SHA] >= 0 &&
                       at[CALIBRATION_RECORD_PREVIOUS_HASH] >= 0 && at[CALIBRATION_RECORD_ROW_HASH] >= 0;
    const bool sealed = at[CALIBRATION_RECORD_SEQUENCE] >= 0 || at[CALIBRATION_RECORD_STATION_KEY] >= 0 ||
                        at[CALIBRATION_RECORD_SIGNATURE] >= 0;
    const bool none = at[CALIBRATION_RECORD_CERTIFICATE_SHA] < 0 &&
                      at[CALIBRATION_RECORD_PREVIOUS_HASH] < 0 && at[CALIBRATION_RECORD_ROW_HASH] < 0 &&
                      !sealed;
    // Three headers pass: one without any chain column, one with the three hash columns alone, and
    // this version's exact one. A header with a sequence number, key or signature column in any
    // other arrangement is refused.
    if (!none && !(first && (!sealed || current)))
        return -1;
    layout.chained = !none;
    return 1;
}

// An absent column (-1) or a row that is too short reads as empty, so callers need no range check.
// The reference lasts only as long as the line's fields do.
const std::string &CalibrationRecord_FieldAt(const CalibrationRecordLine &line, int column) {
    static const std::string none;
    return column >= 0 && static_cast<size_t>(column) < line.fields.size()
               ? line.fields[static_cast<size_t>(column)]
               : none;
}

// Tells whether the line is a row of the chain and sets row to the layout to read it by. Only the
// form of the two hashes is tested, not whether they are right; that takes a walk of the chain.
bool CalibrationRecord_RowLink(const CalibrationRecordLayout &layout, const CalibrationRecordLine &line,
                               CalibrationRecordLayout &row) {
    row = layout;
    if (line.overlong)
        return false;
    const int count = static_cast<int>(line.fields.size());
    if (!layout.chained) {
        // Rows that an earlier form of the chain wrote under an older header:
        // more fields than their header, the hashes last.
        if (count <= layout.fields || count < 4)
            return false;
        row = CalibrationRecordLayout{};
        row.fields = count;
        row.at[CALIBRATION_RECORD_DATE] = 0;
        row.at[CALIBRATION_RECORD_CERTIFICATE] = count - 4;
        row.at[CALIBRATION_RECORD_CERTIFICATE_SHA] = count - 3;
        row.at[CALIBRATION_RECORD_PREVIOUS_HASH] = count - 2;
        row.at[CALIBRATION_RECORD_ROW_HASH] = count - 1;
        row.chained = true;
    } else if (count != layout.fields) {
        return false;
    }
    return RecordChain_IsHash(CalibrationRecord_FieldAt(line, row.at[CALIBRATION_RECORD_PREVIOUS_HASH])) &&
           RecordChain_IsHash(CalibrationRecord_FieldAt(line, row.at[CALIBRATION_RECORD_ROW_HASH]));
}

// ---- a whole record in memory ----

void CalibrationRecord_Split(const std::string &bytes, std::vector<CalibrationRecordEntry> &entries) {
    entries.clear();
    CalibrationRecordSplitter splitter;
    size_t at = 0;
    const auto take = [&](const CalibrationRecordLine &line) {
        if (!line.Blank() && !line.overlong)
            entries.push_back({at, at + line.contentEnd, line.fields});
        // Blank and overlong lines give no entry but still move the offset; otherwise every later
        // entry would point at the wrong bytes.
        at += line.raw.size();
    };
    splitter.Feed(bytes.data(), bytes.size(), take);
    // Consume does not end a last line that lacks its LF; the empty Feed stands for the end of the
    // bytes.
    splitter.Feed(nullptr, 0, take);
}

const std::string &CalibrationRecord_Field(const CalibrationRecordEntry &entry, int column) {
    static const std::string none;
    return column >= 0 && column < static_cast<int>(entry.fields.size())
               ? entry.fields[static_cast<size_t>(column)]
               : none;
}

// Finds the column by the row's own layout: the previous hash is field 25 in a row of 27 fields
// and field 35 in one of 38.
const std::string &CalibrationRecord_Field(const CalibrationRecordEntry &entry,
                                           CalibrationRecordColumn column) {
    return CalibrationRecord_Field(entry, CalibrationRecord_ColumnOf(entry, column));
}

bool CalibrationRecord_IsHash(const std::string &field) {
    return RecordChain_IsHash(field);
}
