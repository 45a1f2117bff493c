// CalibrationRecordFile.h - the calibration record read back: its CSV
// records (RFC 4180, as CalibrationRecord.cpp writes them), the chain of
// hashes over its rows, and the check of a records folder that an auditor
// runs (QuillmereGen2 --verify-records FOLDER, Help > Verify Records...).
//
// The chain: a row written by this program ends with three fields, the
// SHA-256 of its certificate's file (empty without one), the previous row's
// hash and its own hash, the SHA-256 of every byte of the row before that
// last field (its last comma included). The first row of a file that
// carries them names, as its previous, the SHA-256 of every byte of the file
// in front of it (the header, rows of an older version, a line end that the
// append added), so that those are covered from then on as well. All hashes
// are 64 lower-case hexadecimal digits.
//
// The verification reads every row and tells each as one of:
//   intact            its hash matches its bytes, its previous hash is that of
//                     the row in front of it, and its certificate (if any) is
//                     there with the SHA-256 that the row holds;
//   before chaining   a row of an older version, written without the hashes;
//   edited            its bytes do not give its hash (or a row of the chain
//                     lost its hash fields);
//   out of order      its previous hash is another row's of the record;
//   missing its certificate / certificate edited.
// A row whose previous hash names no row of the record is intact itself, but
// one or more rows in front of it were removed (or the rows in front of the
// first chained row were changed): a line of its own says so. Certificates
// in the folder that no row names (the name of the exact form only) are
// listed too: the row of each was removed, also at the end of the record,
// where the chain alone cannot tell.
//
// User-interface thread only; not reentrant.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

// Reads the file `path` (never through a link) and splits it. Returns 1; 0
// when there is no file; -1 when it cannot be read (FileFailureText says why).
int CalibrationRecord_Read(const char *path, CalibrationRecordText &text);

// The bytes that an append puts in front of a new row in a file of these
// bytes: CR LF after a last line without its end (LF after a lone CR), else
// nothing (AppendToFile in platform/files.h does the same).
std::string CalibrationRecord_LineEndBefore(const std::string &bytes);

// Whether `entry` carries the chain's fields (the layout of this version).
bool CalibrationRecord_IsChained(const CalibrationRecordEntry &entry);

// The hash that a row appended now names as its previous: the last row's
// own, when that row carries the chain; else the SHA-256 of the bytes in
// front of the new row (`header` for an empty or new file).
std::string CalibrationRecord_ChainAnchor(const CalibrationRecordText &text, const char *header);

// Exit codes of the verification.
inline constexpr int CALIBRATION_VERIFY_INTACT = 0;   // every row intact or before chaining
inline constexpr int CALIBRATION_VERIFY_FINDINGS = 1; // something edited, removed, out of order or missing
inline constexpr int CALIBRATION_VERIFY_CANNOT = 2;   // no such folder, no record, or it cannot be read

// Verifies the record and the certificates in `folder`; `report` receives
// one line per row and finding, and a summary. Returns one of the codes.
int CalibrationRecord_Verify(const char *folder, std::string &report);
