// CalibrationRecord.h - the calibration record: for traceability, every
// calibration run that reaches its end (done, failed or stopped) adds one
// row to a CSV file in the directory that the settings file's "Certificate
// Storage Location" names. With that item empty (the default) nothing is
// written and nothing shows.
//
// File: CALIBRATION_RECORD_FILE_NAME in that directory (a relative location
// counts from the working directory; leading and trailing spaces and tabs
// are ignored). RFC 4180: comma separated, CR LF line ends, a header row
// written once when the file is new or empty, then one row per run. A row is
// appended whole or not at all, and earlier rows are never touched.
//
// The columns, their titles (the header row) and their order are the column
// table of RecordFormat.cpp. In that order: date and time the run ended, ISO 8601 local time with offset
//   ("2024-05-02T14:03:27+02:00"); procedure "blank" or "solution"; result
//   "done", "failed" or "stopped"; outcome: the report text (done or stopped),
//   after a failure the text that told the operator why: the popup's message,
//   else the message box's text (the failing step's); operator's name,
//   product's name, part number (settings items 2, 4, 5, read when the run
//   begins); COM port number; firmware version; the unit's serial number
//   (entered when the run began); the station's host name; the entered
//   solution current (mA); the reference meter and its due date (solution);
//   GB value; target; band lower, upper; centre; as found (first RS reading)
//   and its verdict (in or out of tolerance); as left (after a save its
//   read-back's median, else the last RS reading), the read-back's spread
//   and its verdict; IDP and DDP counts sent (sum of n over every IDP=n / DDP=n step
//   that went out, acknowledged or not, the blank set-up's IDP=64 included);
//   deviation of as left from the target in counts (signed), in mA (counts /
//   64) and in percent of the 16 mA span (counts / 1024 x 100); the
//   certificate's verdict; the number of
//   the calibration certificate written for the run (CalibrationCertificate.h),
//   empty when none was; the SHA-256 of that certificate's file; the hash of
//   the row in front (see CalibrationRecordFile.h for the chain); and the
//   row's own hash. A file begun before the last columns existed keeps its
//   header as it is; its new rows simply carry the fields more. Every text
//   is file text (GEN_UTIL_CopyAsFileText): a byte that is not UTF-8, a
//   control character or separator is written as U+FFFD (the outcome's own
//   line breaks are kept, quoted).
// A value that the run did not reach is an empty field, never 0: a blank run
// has no current, GB, target, band, centre or deviation (nor has a solution
// run stopped while GB was read: its band would rest on no reading); a run
// that sent no SDP=, IDP=, DDP= or SV= step has no counts; a run without an
// RS reading no as found and as left. Numbers are in the "C" notation (a decimal point)
// whatever the locale; text fields are quoted when they hold a comma, a
// quote, CR or LF (quotes doubled), and one that begins with =, +, -, @, tab
// or CR gets a leading apostrophe, so that a spreadsheet never runs it as a
// formula.
//
// The facts come from CalibrationRun.h, which calls the record at the end of
// every run once the location is set. The format (RecordFormat.h) is the one
// that reading the record back goes by.
//
// Writing: under the records folder's lock (CALIBRATION_RECORD_LOCK_FILE_NAME
// there, TakeFileLock), held only while the record is read, the
// certificate numbered and written and the row appended, so that stations
// that share the folder never draw one number twice nor cut back each
// other's rows. A last line without its line end (an edit by hand) gets one
// before the row; a record of an older version gets this version's header
// line before its first row of this version. The row is sealed: its
// sequence number, the station's key, the chain's previous hash, its own
// hash and the station's signature (RecordFormat.h). The file is never
// written through a link nor when it has other names, nor when it is no
// record (its first line not the record's header) or too large.
//
// A run's certificate is never left without its row: when the row cannot
// be appended after its certificate was written, the certificate is
// removed again, and neither exists. Once the row is in, the working
// directory's anchors file keeps its sequence number and hash
// (CalibrationRecordFile.h).
//
// User-interface thread only; not reentrant.
#pragma once

#include "records/CalibrationRecordFile.h"
#include "records/RunFacts.h"

#include <string>

// What was written of a run.
inline constexpr int CALIBRATION_RECORD_WRITTEN = 1;      // its row, and its certificate when it gets one
inline constexpr int CALIBRATION_RECORD_NOT_WRITTEN = -1; // nothing of it

// Under the folder's lock, the certificate of a done or unknown run
// (CalibrationCertificate_Issue), then the row. Returns one of the above;
// when nothing was written, `why` says which file and why.
int CalibrationRecord_WriteRun(CalibrationRun &run, std::string &why);

// What follows a run that has just ended (its facts complete, its location
// set: CalibrationRun.cpp calls this): first what the station's journal
// holds (RecordJournal.h), then the run's own record
// (CalibrationRecord_WriteRun); what cannot be written now waits in the
// journal, and the operator is told (RecordNotices.h: pending, or lost when
// it cannot be kept either). A run for a folder whose earlier runs still
// wait joins them in the journal.
void CalibrationRecord_Write(CalibrationRun &run);

// Writes what the station's journal holds (at start-up, and when the
// operator asks: `asked`), and tells what still waits.
void CalibrationRecord_WritePending(bool asked);
