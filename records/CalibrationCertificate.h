// CalibrationCertificate.h - the calibration certificate: for every blank or
// solution calibration that ends done (or unknown: the link was lost after
// the save went out; its verdict then says UNKNOWN, never PASS) while the
// settings file's "Certificate Storage Location" is set, one printable PDF
// page in that directory, besides the record's row (CalibrationRecord.h).
// Failed and stopped runs get none.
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
// Page: one A4 page (Letter where that is the locale's paper) whose
// sections and fields Compose() in CalibrationCertificate.cpp lays out, top
// down: the title, number and date; the station; the instrument; the
// calibration with its acceptance criterion; the results; the verdict;
// the signature lines. The verdict is PASS when as left meets the
// criterion, else FAIL, and UNKNOWN when the outcome is unknown. A settings
// text that is empty shows as "(not set)".
//
// When the certificate cannot be written (the directory missing or not
// writable, the disk full, the clock unreadable, no number free after many
// attempts), the calibration's outcome and texts stay as they are, the row
// gets no number, and one line is added to the message box after them:
// "\nCalibration certificate not written: <location>".
#pragma once

#include "platform/document.h"
#include "records/RunFacts.h"

#include <string>

inline constexpr char CALIBRATION_CERTIFICATE_PREFIX[] = "QMG2_Certificate_";

// Writes the certificate of `run`, which has just ended done with its facts
// complete (CalibrationRecord_Write calls this). Returns 1 with run.certificate set
// to the number, or -1 (number left "") after adding the line above.
// Sets run.certificateSha256 to the SHA-256 of the file written.
int CalibrationCertificate_Issue(CalibrationRun &run);

// The certificate of `run` under `number`, as it is rendered.
Document CalibrationCertificate_Compose(const CalibrationRun &run, const std::string &number);

// The sequence of a number of the exact form above, with its date (YYYYMMDD)
// in `day`; -1 (day "") for any other text.
long long CalibrationCertificate_ParseNumber(const std::string &number, std::string &day);

// The number in a file name of the exact form CALIBRATION_CERTIFICATE_PREFIX
// + number + ".pdf"; "" for any other name.
std::string CalibrationCertificate_NumberOfFileName(const std::string &name);
