// CalibrationRecordFile.h - the calibration record's file: its name in the
// records folder, the folder's lock, reading it back (RecordFormat.h splits
// it), and the chain of hashes over its rows.
//
// The chain: a row written by this program ends with three fields, the
// SHA-256 of its certificate's file (empty without one), the previous row's
// hash and its own hash, the SHA-256 of every byte of the row before that
// last field (its last comma included). The first row of a file that
// carries them names, as its previous, the SHA-256 of every byte of the file
// in front of it (the header, rows of an older version, a line end that the
// append added), so that those are covered from then on as well. All hashes
// are 64 lower-case hexadecimal digits. RecordVerification.h checks it.
//
// User-interface thread only; not reentrant.
#pragma once

#include "records/RecordFormat.h"

#include <string>

inline constexpr char CALIBRATION_RECORD_FILE_NAME[] = "QMG2_Calibration_Record.csv";
inline constexpr char CALIBRATION_RECORD_LOCK_FILE_NAME[] = "QMG2_Records.lock";
inline constexpr int CALIBRATION_RECORD_LOCK_WAIT_MS = 10000;

// Reads the file `path` (never through a link) and splits it. Returns 1; 0
// when there is no file; -1 when it cannot be read (FileFailureText says why).
int CalibrationRecord_Read(const char *path, CalibrationRecordText &text);

// The path of `name` in `folder`; "" when it does not fit.
std::string CalibrationRecord_PathIn(const char *folder, const std::string &name);

// The SHA-256 of `count` bytes, as the chain writes it.
std::string CalibrationRecord_Sha256(const char *bytes, size_t count);

// The bytes that an append puts in front of a new row in a file of these
// bytes: CR LF after a last line without its end (LF after a lone CR), else
// nothing (AppendToFile in platform/files.h does the same).
std::string CalibrationRecord_LineEndBefore(const std::string &bytes);

// The hash that a row appended now names as its previous: the last row's
// own, when that row carries the chain; else the SHA-256 of the bytes in
// front of the new row (`header` for an empty or new file).
std::string CalibrationRecord_ChainAnchor(const CalibrationRecordText &text, const char *header);
