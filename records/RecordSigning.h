// RecordSigning.h - the station's own key pair and the signatures it puts
// on what it records: every row of the calibration record, the journal's
// entries, and any other trail that is to be "chained and signed like the
// rows" (RecordChain.h chains the lines; this signs each line's hash).
//
// Key: Ed25519 (libsodium), one pair per station, made on first use in the
// station's working directory, RECORD_STATION_KEY_FILE_NAME, a text file
// readable by the station's user alone (mode 0600; on Windows an access
// list for that user alone). A key file that others may read is not used:
// what it would sign could have been signed by anyone who read it. The
// public half is what the quality office registers: `QuillmereGen2
// --export-key` prints its line, and `--verify-records FOLDER --keys FILE`
// checks every row's signature against the lines of FILE.
//
// Use, to sign a chained line (see RecordChain.h for the hash):
//     RecordStationKey key;
//     std::string why;
//     if (RecordSigning_StationKey(key, why) < 0) ... // why says what to tell
//     front = fields + "," + key.publicHex + "," + previous + ",";
//     hash = RecordChain_Hash(front.data(), front.size());
//     line = front + hash + "," + RecordSigning_Sign(key, "my-trail", hash) + "\r\n";
// and to check it:
//     RecordSigning_Verify(publicHexOfTheLine, "my-trail", hash, signature)
//     and the public key among the registered ones (RecordSigning_ReadKeys).
// The context names what is signed, so that a signature of one kind of line
// is never taken for one of another: the record's rows use
// RECORD_SIGNING_ROW, the journal RECORD_SIGNING_JOURNAL; pick a new one for
// a new trail.
//
// User-interface thread only.
#pragma once

#include <map>
#include <string>

inline constexpr char RECORD_STATION_KEY_FILE_NAME[] = "QMG2_Station_Key.txt";
inline constexpr char RECORD_SIGNING_ROW[] = "QMG2 calibration record row";
inline constexpr char RECORD_SIGNING_JOURNAL[] = "QMG2 pending record";

inline constexpr size_t RECORD_PUBLIC_KEY_DIGITS = 64; // 32 bytes
inline constexpr size_t RECORD_SIGNATURE_DIGITS = 128; // 64 bytes

struct RecordStationKey {
    unsigned char secret[64] = {};
    std::string publicHex; // 64 lower-case hexadecimal digits
};

// The station's key from the working directory, made there when there is
// none. Returns 1 read, 2 made now, or -1 with `why` the operator's text
// (which file and why: a file failure, or QMGEN2_TEXT_KEY_*).
int RecordSigning_StationKey(RecordStationKey &key, std::string &why);

// The signature (128 lower-case hexadecimal digits) of `hash` (a chain
// hash) in `context`.
std::string RecordSigning_Sign(const RecordStationKey &key, const char *context, const std::string &hash);

// Whether `signature` is the signature by `publicHex` of `hash` in `context`.
bool RecordSigning_Verify(const std::string &publicHex, const char *context, const std::string &hash,
                          const std::string &signature);

// Whether `text` is a public key as rows carry it (64 lower-case hexadecimal digits).
bool RecordSigning_IsPublicKey(const std::string &text);

// The fingerprint that a certificate prints and that an auditor compares
// with a registered key: the first 32 digits of the SHA-256 of the 32 bytes
// of the public key, in groups of four ("3f2a 9c1b ..."); "" for a text that is no key.
std::string RecordSigning_Fingerprint(const std::string &publicHex);

// The line that registers the key: "ed25519 <public key> <label>".
std::string RecordSigning_KeyLine(const RecordStationKey &key, const std::string &label);

// Reads a file of registered keys: one key a line, "ed25519 <64 digits>"
// and any label after a space; empty lines and lines that begin with '#'
// are ignored. `keys` maps each public key to its label. Returns 1, or -1
// with `why` saying which file, which line and why.
int RecordSigning_ReadKeys(const char *path, std::map<std::string, std::string> &keys, std::string &why);
