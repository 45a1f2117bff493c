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
// (CalibrationRecordFile.h): the certificate's SHA-256, the previous row's
// hash and the row's own hash, over every byte of the row in front of it.
#pragma once

#include "records/RunFacts.h"

#include <cstddef>
#include <string>
#include <vector>

// The columns that reading a record back needs, by what they hold; the
// column table says where each stands.
enum CalibrationRecordColumn {
    CALIBRATION_RECORD_CERTIFICATE,     // the certificate's number
    CALIBRATION_RECORD_CERTIFICATE_SHA, // the SHA-256 of its file
    CALIBRATION_RECORD_PREVIOUS_HASH,   // the hash of the row in front
    CALIBRATION_RECORD_ROW_HASH,        // the row's own hash
};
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

void CalibrationRecord_BuildHeader(CalibrationRecordRow &row);

// Appends to `row` one text field as the record writes them (quoted when it
// must be, a formula defused), the separator before a field, the SHA-256
// of every byte of the row so far (the chain's own hash), and the line end.
void CalibrationRecord_PutText(CalibrationRecordRow &row, const char *text);
void CalibrationRecord_PutSeparator(CalibrationRecordRow &row);
void CalibrationRecord_PutOwnHash(CalibrationRecordRow &row);
void CalibrationRecord_PutLineEnd(CalibrationRecordRow &row);
// The row of `run` naming `previousHash` as the hash of the row in front.
void CalibrationRecord_BuildRow(CalibrationRecordRow &row, const CalibrationRun &run,
                                const char *previousHash);

// One CSV record: where its bytes lie in the file (without its line end) and
// its fields, unquoted.
struct CalibrationRecordEntry {
    size_t begin = 0, end = 0;
    std::vector<std::string> fields;
};

struct CalibrationRecordText {
    std::string bytes;
    std::vector<CalibrationRecordEntry> entries; // the header first; empty lines left out
};

// Splits `bytes` into its records.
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

// Whether `field` is a hash as the chain writes them: 64 lower-case
// hexadecimal digits.
bool CalibrationRecord_IsHash(const std::string &field);

// Whether `entry` carries the chain's fields, in the layout of this or an
// earlier version.
bool CalibrationRecord_IsChained(const CalibrationRecordEntry &entry);
