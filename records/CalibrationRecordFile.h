// CalibrationRecordFile.h - the calibration record's file: its name in the
// records folder, the folder's lock, and what a row appended now goes on
// from, read in one pass in bounded memory (RecordFormat.h splits it).
//
// The chain (RecordChain.h): a row written by this program carries the
// SHA-256 of its certificate's file (empty without one), its sequence
// number in the folder, the station's public key, the previous row's hash,
// its own hash (the SHA-256 of every byte of the row in front of that
// field, its comma included) and the station's signature of that hash. The
// bytes between two rows of the chain (a header line, rows of an older
// version, a line end that the append added) are covered by the next row's
// previous hash; before the first row of the chain, that is the SHA-256 of
// every byte of the file in front of it. RecordVerification.h checks it.
//
// User-interface thread only; not reentrant.
#pragma once

#include "records/RecordChain.h"
#include "records/RecordFormat.h"

#include <string>
#include <vector>

inline constexpr char CALIBRATION_RECORD_FILE_NAME[] = "QMG2_Calibration_Record.csv";
inline constexpr char CALIBRATION_RECORD_LOCK_FILE_NAME[] = "QMG2_Records.lock";
inline constexpr int CALIBRATION_RECORD_LOCK_WAIT_MS = 10000;

// What the record file holds that a row appended now depends on.
struct CalibrationRecordState {
    bool found = false;             // the file exists and holds bytes
    CalibrationRecordLayout layout; // of its last header line
    RecordChain chain;              // at its end, with what the append puts in front of a row
    std::string lineEnd;            // what the append puts in front: CR LF after a last line without its end
    long long lastSequence = 0;     // the highest sequence number of this version's rows; 0 none
    long long highestOfDay = 0;     // the highest certificate sequence of the day asked for (0 none)
};

// Reads the record `path` from its start (never through a link) for the
// state above; `day` (YYYYMMDD, or "") is the day whose highest certificate
// number the certificate column holds. Returns 1 (also for no file: the
// state is then that of a new record); -1 it cannot be read
// (FileFailureText says why); -2 it is larger than a record can be; -3 its
// first line is not the record's header (a file that is no record).
int CalibrationRecord_Scan(const char *path, const std::string &day, CalibrationRecordState &state);

// The reason that goes with a result of CalibrationRecord_Scan below 0, for `path`.
std::string CalibrationRecord_ScanFailureText(int result, const char *path);

// Reads the whole of a small file in the record's format (the station
// audit trail; never the record itself, which is read a piece at a time)
// and splits it. Returns 1; 0 when there is no file; -1 when it cannot be
// read or is larger than CALIBRATION_RECORD_MAX_LINE * 1024 bytes
// (FileFailureText says why). Never through a link.
int CalibrationRecord_Read(const char *path, CalibrationRecordText &text);

// The SHA-256 of `count` bytes, as the chain writes it (RecordChain_Hash).
std::string CalibrationRecord_Sha256(const char *bytes, size_t count);

// The bytes that an append puts in front of a new line in a file of these
// bytes: CR LF after a last line without its end (LF after a lone CR), else
// nothing (AppendToFile in platform/files.h does the same).
std::string CalibrationRecord_LineEndBefore(const std::string &bytes);

// The path of `name` in `folder`; "" when it does not fit.
std::string CalibrationRecord_PathIn(const char *folder, const std::string &name);

// The sequence number in a field: digits alone, no zero in front; -1 for any other text.
long long CalibrationRecord_SequenceField(const std::string &field);

// ---- anchors: the last row each station wrote ----

// In the station's working directory: one line per records folder that it
// wrote to, "<sequence number> <row hash> <folder>", replaced whole with
// each row it writes. Rows removed from the end of a record leave the rest
// of its chain whole; the anchor names a row that is then missing.
inline constexpr char CALIBRATION_RECORD_ANCHORS_FILE_NAME[] = "QMG2_Record_Anchors.txt";
inline constexpr int CALIBRATION_RECORD_MAX_ANCHORS = 10000;

struct CalibrationRecordAnchor {
    long long sequence = 0;
    std::string hash;
    std::string folder; // as the station's settings named it
};

// Reads a file of anchor lines (the station's, or several stations' put
// together); empty lines and lines that begin with '#' are ignored.
// Returns 1, 0 when there is no such file, or -1 with `why` saying which
// file, which line and why.
int CalibrationRecord_ReadAnchors(const char *path, std::vector<CalibrationRecordAnchor> &anchors,
                                  std::string &why);

// Keeps `sequence` and `hash` as the anchor of `folder` in the working
// directory's anchors file, the other folders' lines kept. 1, or -1.
int CalibrationRecord_KeepAnchor(const char *folder, long long sequence, const std::string &hash);
