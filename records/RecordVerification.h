// RecordVerification.h - the check of a records folder that an auditor runs
// (QuillmereGen2 --verify-records FOLDER, Help > Verify Records...): the
// record's chain (CalibrationRecordFile.h) and the certificates.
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

#include <string>

// Exit codes of the verification.
inline constexpr int CALIBRATION_VERIFY_INTACT = 0;   // every row intact or before chaining
inline constexpr int CALIBRATION_VERIFY_FINDINGS = 1; // something edited, removed, out of order or missing
inline constexpr int CALIBRATION_VERIFY_CANNOT = 2;   // no such folder, no record, or it cannot be read

// Verifies the record and the certificates in `folder`; `report` receives
// one line per row and finding, and a summary. Returns one of the codes.
int CalibrationRecord_Verify(const char *folder, std::string &report);
