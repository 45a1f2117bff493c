// RecordChain.h - a hash chain over the lines of an append-only text file,
// as the calibration record keeps it, for any file that must show when a
// line was edited, removed, moved or put in: the record's rows
// (RecordFormat.h), and any other trail that is to be "chained and signed
// like the rows" (RecordSigning.h signs each line's hash).
//
// The rule, which the writer and the verifier both follow:
//   - A linked line carries, near its end, the hash of the line in front
//     ("previous") and its own hash: the SHA-256 of every byte of the line
//     in front of its own hash field (its separator included). Hashes are
//     64 lower-case hexadecimal digits.
//   - The bytes between two linked lines (a header line, rows of an older
//     version, a line end that an append added) carry no link of their own;
//     the next linked line covers them: it names as previous the SHA-256 of
//     the last linked line's hash (its 64 digits) followed by those bytes.
//     Before the first linked line there is no last hash: it names the
//     SHA-256 of every byte in front of it. With no bytes in between, a
//     linked line names the last one's hash itself.
// So a line changed anywhere, removed or put in changes a hash that a later
// line names; only removing the last lines leaves the rest consistent (the
// station's anchor, the hash of the last row it wrote, finds that).
//
// Use, writing (the file read from its start, or the state kept):
//     RecordChain chain;
//     for each line of the file: linked ? RecordChain_Linked(chain, itsHash)
//                                       : RecordChain_Pass(chain, bytes, size);
//     RecordChain_Pass(chain, whatTheAppendPutsInFront...);
//     front = fields + "," + RecordChain_Expected(chain) + ",";
//     hash = RecordChain_Hash(front.data(), front.size()); // then sign it
// Verifying: the same walk; a linked line is whole when its bytes give its
// hash and its previous is RecordChain_Expected() at its place.
//
// Memory: a chain holds two hashes and a SHA-256 state, whatever it walks.
#pragma once

#include <cstddef>
#include <string>

inline constexpr size_t RECORD_HASH_DIGITS = 64;

struct RecordChain {
    std::string last;                  // the hash of the last linked line; "" before the first
    bool gapEmpty = true;              // no bytes passed since it
    alignas(8) unsigned char gap[128]; // the SHA-256 state over the hash and the bytes passed since it
};

// The SHA-256 of `count` bytes, as 64 lower-case hexadecimal digits.
std::string RecordChain_Hash(const char *bytes, size_t count);

// `count` bytes as lower-case hexadecimal digits, two a byte.
std::string RecordChain_Hex(const unsigned char *bytes, size_t count);

// Whether `text` is a hash as the chain writes them: 64 lower-case
// hexadecimal digits (an upper-case digit is not one).
bool RecordChain_IsHash(const std::string &text);

// Bytes that carry no link: the next linked line covers them.
void RecordChain_Pass(RecordChain &chain, const char *bytes, size_t count);

// What the next linked line must name as its previous.
std::string RecordChain_Expected(const RecordChain &chain);

// A linked line with its own hash `hash` (whole or not: a verifier that
// found it edited goes on from the hash it holds, so that the next line
// is judged on its own link): the chain goes on from it.
void RecordChain_Linked(RecordChain &chain, const std::string &hash);
