// RecordVerification.h - the check of a records folder that an auditor runs
// (QuillmereGen2 --verify-records FOLDER [--keys FILE] [--anchors FILE]
// [--json], Help > Verify Records...): the record's chain
// (CalibrationRecordFile.h), its rows' sequence numbers and signatures, the
// certificates, and the anchors that stations kept.
//
// The record is read once from its start, a piece at a time: memory stays
// bounded whatever the file holds (a record larger than
// CALIBRATION_RECORD_MAX_BYTES is refused), and the report goes out as it
// is made. Its first line must be the record's header: a file that begins
// otherwise is no record (CALIBRATION_VERIFY_CANNOT).
//
// One verdict per row, in the file's order:
//   intact            its bytes give its hash, its previous hash is what lies
//                     in front of it, its sequence number follows, its
//                     certificate (if any) is there with the SHA-256 that the
//                     row holds, and with registered keys given, its
//                     signature is its station's, and that key registered;
//   before chaining   a row of an older version, written without the chain:
//                     only under an older header, before the chain began;
//   edited            its bytes do not give its hash, or it lacks the chain's
//                     fields or holds them in another form (upper-case
//                     hashes, fields removed) where the chain has begun, or
//                     it has not the fields its header names;
//   out of order      it stands after rows that followed it when written;
//   missing its certificate / certificate edited;
//   signature not valid   (with keys) the signature is not its key's over its hash:
//                     a row forged with recomputed hashes;
//   unregistered key  (with keys) signed by a key that was not registered.
// Lines of their own report what is gone: rows removed in front of a row
// (sequence numbers that no row holds), certificates that no row names
// (the name of the exact form only), rows that an anchor names and the
// record lacks (rows removed from its end), and runs pending in a station's
// journal. A summary counts each, and says whether signatures and anchors
// were checked. Every text taken from the files is printed with each
// control byte, each byte that is not UTF-8 and each Unicode line or
// direction control escaped (\xHH, \u{HHHH}), so no field can forge a line
// of the report.
//
// User-interface thread only; not reentrant.
#pragma once

#include "records/CalibrationRecordFile.h"

#include <functional>
#include <string>
#include <vector>

// Exit codes of the verification.
inline constexpr int CALIBRATION_VERIFY_INTACT = 0; // every row intact or before chaining, nothing removed
inline constexpr int CALIBRATION_VERIFY_FINDINGS =
    1; // something edited, removed, out of order, missing, forged
inline constexpr int CALIBRATION_VERIFY_CANNOT = 2; // no such folder, no record, not a record, too large,
                                                    // unreadable, or a wrong command line

// A run that a station's journal holds for the folder, not written yet.
struct CalibrationVerifyPending {
    std::string endedAt, procedure, result, why;
    bool sound = true; // its station's signature holds (else: changed while it waited, a finding)
};

struct CalibrationVerifyOptions {
    std::string folder;
    std::string keysFile;                          // registered keys (RecordSigning_ReadKeys); "" not checked
    std::string anchorsFile;                       // anchor lines (CalibrationRecord_ReadAnchors); "" none
    std::vector<CalibrationRecordAnchor> anchors;  // more anchors, given directly (a station's own)
    std::vector<CalibrationVerifyPending> pending; // the runs a station's journal holds for this folder
    std::string journalFile; // a station's journal (RecordJournal.h), all of whose runs count as pending here
    bool json = false;       // one JSON object instead of the lines of text
};

// Verifies the folder as `options` say; `out` receives the report piece by
// piece. Returns one of the codes.
int CalibrationRecord_VerifyFolder(const CalibrationVerifyOptions &options,
                                   const std::function<void(const std::string &)> &out);

// The same as text, without keys or anchors, into `report` (a small folder).
int CalibrationRecord_Verify(const char *folder, std::string &report);

// `text` as the report prints it: every control byte, byte that is not
// UTF-8 and Unicode line or direction control escaped, a backslash doubled,
// and cut after `limit` bytes with "...".
std::string CalibrationRecord_Printable(const std::string &text, size_t limit = 80);
