// RecordFormat.h - the calibration record's format, the one that the writer
// (CalibrationRecord.h), the certificate's numbering and the verifier all
// go by: the column table (titles, order, what each field holds), a row
// built from a run's facts, and a record's bytes split into rows and fields.
//
// RFC 4180: comma separated, CR LF line ends, a header row, then one row per
// run. Numbers are in the "C" notation (a decimal point) whatever the
// locale; a value the run did not reach is an empty field; text fields are
// quoted when they hold a comma, a quote, CR or LF (quotes doubled), and one
// that begins with =, +, -, @, tab or CR gets a leading apostrophe, so that
// a spreadsheet never runs it as a formula. The last columns are the chain's
// (CalibrationRecordFile.h): the certificate's SHA-256, the row's sequence
// number in the folder, the public key of the station that wrote it, the
// previous row's hash, the row's own hash over every byte of the row in
// front of it (RecordChain.h), and the station's signature of that hash
// (RecordSigning.h).
//
// Versions: a header line tells what the rows under it hold. A record
// begun by an older version keeps its lines; the first row that this
// version appends to it goes in under a header line of this version's
// columns, the line that introduces the chain (or this form of it) there.
// A line is a header line when its first fields are "Date and time" and
// "Procedure"; its titles must all be the record's.
#pragma once

#include "records/RunFacts.h"

#include <cstddef>
#include <string>
#include <vector>

#include "records/RecordSigning.h"

// The columns that reading a record back needs, by what they hold; the
// column table says where each stands.
enum CalibrationRecordColumn {
    CALIBRATION_RECORD_DATE,            // when the run ended
    CALIBRATION_RECORD_CERTIFICATE,     // the certificate's number
    CALIBRATION_RECORD_CERTIFICATE_SHA, // the SHA-256 of its file
    CALIBRATION_RECORD_SEQUENCE,        // the row's number in the folder: 1, 2, 3, ...
    CALIBRATION_RECORD_STATION_KEY,     // the public key of the station that wrote it
    CALIBRATION_RECORD_PREVIOUS_HASH,   // the hash of the row in front
    CALIBRATION_RECORD_ROW_HASH,        // the row's own hash
    CALIBRATION_RECORD_SIGNATURE,       // the station's signature of the row's hash
    CALIBRATION_RECORD_ROLES
};
// The word of the record's Result column for `result` ("done", "failed", "stopped", "unknown").
const char *CalibrationRecord_ResultWord(CalibrationResult result);

// Its place in a row of this version, counted from 0.
int CalibrationRecord_ColumnOf(CalibrationRecordColumn column);
// How many columns a row of this version has.
int CalibrationRecord_ColumnCount(void);

// A row (or the header) as it goes into the file, with its CR LF, built
// whole in a fixed buffer: every text field (a settings value or a message
// at most) doubled, and the numbers. Once anything failed to fit it stays
// failed (`overflow`), and such a row is never written.
struct CalibrationRecordRow {
    char text[8192];
    size_t length = 0;
    bool overflow = false;
};

// What seals a row into the chain: its number in the folder, the hash of
// what lies in front of it (RecordChain_Expected), and the station's key,
// which signs the row's hash.
struct CalibrationRecordSeal {
    long long sequence = 0;
    const char *previousHash = "";
    const RecordStationKey *key = nullptr;
};

void CalibrationRecord_BuildHeader(CalibrationRecordRow &row);

// Appends to `row` one text field as the record writes them (quoted when it
// must be, a formula defused), the separator before a field, the SHA-256
// of every byte of the row so far (the chain's own hash), and the line end.
void CalibrationRecord_PutText(CalibrationRecordRow &row, const char *text);
void CalibrationRecord_PutSeparator(CalibrationRecordRow &row);
void CalibrationRecord_PutOwnHash(CalibrationRecordRow &row);
void CalibrationRecord_PutLineEnd(CalibrationRecordRow &row);
// The row of `run`, sealed by `seal`; its own hash is also put in `hash`.
void CalibrationRecord_BuildRow(CalibrationRecordRow &row, const CalibrationRun &run,
                                const CalibrationRecordSeal &seal, std::string *hash = nullptr);

// ---- reading a record back, in bounded memory ----

// A line longer than this is no row of the record (a row is at most 8 KB).
inline constexpr size_t CALIBRATION_RECORD_MAX_LINE = 65536;
// A record larger than this is refused: no station writes one.
inline constexpr long long CALIBRATION_RECORD_MAX_BYTES = 4LL << 30;

// One line of a record (a CSV record: a quoted field may hold line breaks).
struct CalibrationRecordLine {
    std::string raw;                 // its bytes, its line end included
    size_t contentEnd = 0;           // where its line end begins in raw
    std::vector<std::string> fields; // unquoted
    std::vector<size_t> fieldAt;     // where each field begins in raw
    // Longer than CALIBRATION_RECORD_MAX_LINE: handed over in pieces of raw
    // (`last` on the final one, which holds the line end), not split.
    bool overlong = false;
    bool last = true;
    bool Blank() const { return !overlong && contentEnd == 0; }
};

// Cuts bytes, fed in pieces of any size, into lines.
class CalibrationRecordSplitter {
  public:
    // Feeds `count` bytes (or, with `bytes` null, the end of the input);
    // calls `take` for each line that they complete.
    template <typename Take> void Feed(const char *bytes, size_t count, Take &&take) {
        if (bytes == nullptr) {
            if (!line_.raw.empty() || line_.overlong) {
                line_.last = true;
                Finish(take);
            }
            return;
        }
        for (size_t at = 0; at < count;) {
            bool ended = false;
            at += Consume(bytes + at, count - at, ended);
            if (ended)
                Finish(take);
        }
    }

  private:
    // Takes bytes up to the end of the line (or of a piece of an overlong
    // one); how many, and whether they ended it.
    size_t Consume(const char *bytes, size_t count, bool &ended);
    void EndField();
    template <typename Take> void Finish(Take &take) {
        Close();
        take(line_);
        Reset();
    }
    void Close();
    void Reset();
    CalibrationRecordLine line_;
    std::string field_;
    size_t count_ = 0; // fields ended in the line so far (line_.fields keeps its strings for the next)
    bool quoted_ = false, quoteSeen_ = false, fieldOpen_ = false;
};

// Reads a record file from its start, a piece at a time.
class CalibrationRecordReader {
  public:
    CalibrationRecordReader() = default;
    CalibrationRecordReader(const CalibrationRecordReader &) = delete;
    CalibrationRecordReader &operator=(const CalibrationRecordReader &) = delete;
    ~CalibrationRecordReader();
    // 1 open; 0 no file; -1 it cannot be read (FileFailureText says why);
    // -2 larger than CALIBRATION_RECORD_MAX_BYTES. Never through a link.
    int Open(const char *path);
    // Calls `take` for each line, in order, to the end. 1, or -1 when a read failed.
    template <typename Take> int ForEachLine(Take &&take) {
        std::vector<char> piece(1 << 20);
        for (long long got; (got = ReadPiece(piece.data(), piece.size())) != 0;) {
            if (got < 0)
                return -1;
            splitter_.Feed(piece.data(), static_cast<size_t>(got), take);
            tail_.append(piece.data() + (got > 2 ? got - 2 : 0), static_cast<size_t>(got > 2 ? 2 : got));
            if (tail_.size() > 2)
                tail_.erase(0, tail_.size() - 2);
        }
        splitter_.Feed(nullptr, 0, take);
        return 1;
    }
    long long Size() const { return size_; }
    // The last (at most two) bytes of the file, once read to its end.
    const std::string &Tail() const { return tail_; }

  private:
    long long ReadPiece(char *bytes, size_t count);
    int file_ = -1;
    long long size_ = 0;
    std::string tail_;
    CalibrationRecordSplitter splitter_;
};

// What a header line says of the rows under it: how many fields they have
// and where the chain's stand (-1: not there).
struct CalibrationRecordLayout {
    int fields = 0;
    int at[CALIBRATION_RECORD_ROLES];
    bool chained = false; // its rows carry the chain (it introduced the chain, or this form of it)
    bool current = false; // the header of this version
    CalibrationRecordLayout() {
        for (int &column : at)
            column = -1;
    }
};

// 1 `line` is a header line of the record, with `layout` set from its
// titles; 0 it is a row (or a blank line); -1 a header line whose titles
// are not all the record's, or that holds the chain's columns only in part
// (the first form of the chain: certificate SHA-256, previous row hash and
// row hash; this version's: all of its columns, in its order).
int CalibrationRecord_HeaderLayout(const CalibrationRecordLine &line, CalibrationRecordLayout &layout);

// Where the chain's fields of the row `line` stand under a header of
// `layout`, in `row`: under a chained header, its own; under an older
// header, where a version of the chain that wrote rows under older headers
// put them (the last fields, after the certificate's number: its SHA-256,
// the previous hash and the row's hash). Returns true when the row carries
// a link in its form there (its field count, its hashes in the chain's form).
bool CalibrationRecord_RowLink(const CalibrationRecordLayout &layout, const CalibrationRecordLine &line,
                               CalibrationRecordLayout &row);

// The field at `column` (-1 or beyond the row: "").
const std::string &CalibrationRecord_FieldAt(const CalibrationRecordLine &line, int column);

// ---- a whole record in memory (small records, tests) ----

// One CSV record: where its bytes lie in the file (without its line end) and
// its fields, unquoted.
struct CalibrationRecordEntry {
    size_t begin = 0, end = 0;
    std::vector<std::string> fields;
};

// A small file of the record's format, whole (CalibrationRecord_Read).
struct CalibrationRecordText {
    std::string bytes;
    std::vector<CalibrationRecordEntry> entries; // the header first; blank lines left out
};

// Splits `bytes` into its records, blank lines left out.
void CalibrationRecord_Split(const std::string &bytes, std::vector<CalibrationRecordEntry> &entries);

// Its place in `entry`, by the layout of the version that wrote it (rows
// of older versions have fewer columns; each version's are known), else as
// in this version.
int CalibrationRecord_ColumnOf(const CalibrationRecordEntry &entry, CalibrationRecordColumn column);

// The field in `column` of `entry`; "" when the entry has fewer. A column
// named by what it holds is looked up in the entry's own layout.
const std::string &CalibrationRecord_Field(const CalibrationRecordEntry &entry, int column);
const std::string &CalibrationRecord_Field(const CalibrationRecordEntry &entry,
                                           CalibrationRecordColumn column);

// Whether `field` is a hash as the chain writes them (RecordChain_IsHash).
bool CalibrationRecord_IsHash(const std::string &field);
