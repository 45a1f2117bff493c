// CalibrationCertificate.h - the calibration certificate: for every blank or
// solution calibration that read the device while the settings file's
// "Certificate Storage Location" is set, a PDF/A file in that directory,
// besides the record's row (CalibrationRecord.h). A done run's verdict is
// PASS or FAIL by as left (and the reference meter), a failed run's FAIL,
// an unknown one's (the link was lost after the save went out) UNKNOWN.
// Stopped runs, and failed runs that never read the device, get none
// (CalibrationRun_Verdict in RunFacts.h decides).
//
// Number: "QMG2-" + the local date of the run's end (YYYYMMDD) + "-" + a
// sequence of that day, four digits or more without a zero in front of a
// fifth ("QMG2-20261231-0007", "QMG2-20261231-12345"). The sequence is one
// above the highest of that day among the certificates in the directory
// and the numbers in the record's certificate column there, so a number is
// never given twice, also when its certificate was removed. Only names and
// numbers of that exact form count; anything else in the folder or the
// record is ignored, and a planted file with the day's last number
// (999999999) does not stop the numbering: the record's numbers go on. The
// numbering runs under the records folder's lock (CalibrationRecord.h).
// File: CALIBRATION_CERTIFICATE_PREFIX + number + ".pdf". The page is
// written under a temporary name and then given its own name in one step
// that never replaces a file (CreateNewFile): when another run or another
// station sharing the directory took the number meanwhile, the next number
// is tried, so two certificates never share one.
//
// Page: A4 (Letter where that is the locale's paper), PDF/A-1b, further
// pages only when long names need them, each with "Page x of y"; the
// sections and fields CalibrationCertificate_Compose lays out, top down:
// the title, number and date; the station (host, COM port, software
// version, operator); the instrument (product, part number, serial number,
// firmware); the calibration (procedure, method, approach, criterion, the
// reference meter and its due date, current, GB, target, the reading's
// resolution); the results (as found and as left judged against the
// limits, the read-back's spread, the deviation, the steps); the verdict;
// the signature lines. A settings text that is empty shows as "(not set)".
//
// Page, station section: the fingerprint of the station's key
// (RecordSigning_Fingerprint of run.stationKey) that signs the run's row.
// When the certificate cannot be written (the directory missing or not
// writable, the disk full, the clock unreadable, no number free after many
// attempts), neither it nor the row is written now: both wait in the
// station's journal (CalibrationRecord.h).
#pragma once

#include "platform/document.h"
#include "records/RunFacts.h"

#include <string>

inline constexpr char CALIBRATION_CERTIFICATE_PREFIX[] = "QMG2_Certificate_";

// Writes the certificate of `run`, which has just ended done with its facts
// complete (CalibrationRecord_Write calls this under the folder's lock);
// `highestInRecord` is the highest sequence of the run's day that the
// record's certificate column holds; run.stationKey is the public key of
// the station that signs the row (its fingerprint is printed). Returns 1
// with run.certificate set to the number and run.certificateSha256 to the
// SHA-256 of the file written, or -1 (both left "": FileFailureText says
// why when the file layer failed).
int CalibrationCertificate_Issue(CalibrationRun &run, long long highestInRecord);

// The path of the certificate that `run` names; "" when it names none.
std::string CalibrationCertificate_PathOf(const CalibrationRun &run);

// The certificate of `run` under `number`, as it is rendered.
Document CalibrationCertificate_Compose(const CalibrationRun &run, const std::string &number);

// The sequence of a number of the exact form above, with its date (YYYYMMDD)
// in `day`; -1 (day "") for any other text.
long long CalibrationCertificate_ParseNumber(const std::string &number, std::string &day);

// The number in a file name of the exact form CALIBRATION_CERTIFICATE_PREFIX
// + number + ".pdf"; "" for any other name.
std::string CalibrationCertificate_NumberOfFileName(const std::string &name);
