// StationAudit.h - the station audit trail: every change that Station
// Details saves (who calibrates, what, with which reference meter, where the
// records go, the approach and the other choices) is entered in
// STATION_AUDIT_FILE_NAME in the records folder, one entry per changed
// value, so that an auditor can tell who changed what, when, from what to
// what.
//
// File: CSV as the record (RecordFormat.h: RFC 4180, CR LF, a header row,
// texts quoted and formulas defused). Columns: date and time (local time
// with offset, as the record's), the station's host name, the user (the
// operating system's account that ran the program), the settings key, the
// old value and the new value (file text; "" for a line that was not in the
// file), the station's public key, the previous entry's hash, the entry's
// own hash and the station's Ed25519 signature of that hash
// (RecordSigning.h, context STATION_AUDIT_SIGNING). The hashes chain the
// entries as the record's rows are chained (CalibrationRecordFile.h): an
// entry's own hash is the SHA-256 of every byte of it in front of that
// hash, its previous hash the own hash of the entry before (the first
// entry's: the SHA-256 of the bytes in front of it). Entries of the first
// layout (without key and signature) keep verifying. Entries are only ever
// appended, under the records folder's lock, and the entries of one save go
// in together or not at all.
//
// User-interface thread only; not reentrant.
#pragma once

#include <map>
#include <string>

inline constexpr char STATION_AUDIT_FILE_NAME[] = "QMG2_Station_Audit.csv";
// What the station's signature of an entry is of (RecordSigning.h).
inline constexpr char STATION_AUDIT_SIGNING[] = "QMG2 station audit entry";

// One changed value.
struct StationAuditChange {
    const char *key;      // as the settings file names it ("Operator's Name")
    const char *oldValue; // file text (GEN_UTIL_CheckFileText)
    const char *newValue;
};

// Appends an entry for each of `count` changes to the audit trail in
// `folder`, now, by this station's user, signed with the station's key.
// Returns 1; or -1 when the trail could not take them (no station key, the
// folder or file not writable, the lock kept by another station, an entry
// too long): nothing was appended then, and `why` says which file and why
// where one failed.
int StationAudit_Append(const char *folder, const StationAuditChange *changes, int count, std::string &why);

// Checks the audit trail in `folder` and appends to `report` a line per
// entry ("entry 3 (2027-01-04T09:12:00+01:00, Operator's Name): intact"),
// a line for each place where entries were removed, and a summary line;
// fields are printed as CalibrationRecord_Printable makes them. With the
// registered `keys` (RecordSigning_ReadKeys), each entry's key must be one
// of them and its signature valid ("unregistered key", "signature not
// valid"; an entry of the first layout says "not signed"); without them
// signatures are not checked, as the record's are not. Returns 0 when
// every entry is intact (or there is no trail: one line says so), 1 when an
// entry is edited, out of order, removed or forged, 2 when the trail cannot
// be read.
int StationAudit_Verify(const char *folder, std::string &report,
                        const std::map<std::string, std::string> *keys = nullptr);
