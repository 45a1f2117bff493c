// GenUtil.h - the GEN_UTIL general utility library: Fletcher check values
// and byte order, hex/raw/escape codecs, string routines and input checks,
// decimal text of binary numbers and of 24-bit ADC counts.
//
// Conventions of the whole library:
// - Plain functions; results are 1 (success or match) and -1 (failure or
//   mismatch), 0 where a routine says so.
// - Bytes are unsigned; nothing is sign-extended.
// - Every destination belongs to the caller, who provides the room stated at
//   each routine; no routine checks a destination's size or allocates.
// - Texts are NUL-terminated 8-bit strings, except where a routine says it
//   writes no NUL (the hex text writers, which return the position after what
//   they wrote so that calls can be chained).
// - State: only the streaming checksum's running sums and the scratch text
//   utiTmpBuf are module state; both are for one thread. Everything else is
//   reentrant.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <type_traits>

// ---------------------------------------------------------------------------
// Check values and byte order
//
// A check value is the Fletcher-16 pair c0, c1 (sums modulo 255) as one
// 16-bit value: c0 is the high byte, c1 the low byte; both lie in 1 to 255.
// Stored after the data it covers, c0 comes first (big-endian). The data
// followed by c0 and c1 has both Fletcher sums equal to 0 modulo 255.
// Every multi-byte value these routines read or write is big-endian.
// ---------------------------------------------------------------------------

// Check value of `length` bytes at `data` (data may be null only when length
// is 0). No bytes, one 0x00 and three 0xFF all give 0xFFFF; "abc" gives 0x8C4C.
uint16_t GEN_UTIL_CalChecksum(const uint8_t *data, uint32_t length);

// 1 when the check value of the `length` bytes equals `expected`, -1 otherwise.
int GEN_UTIL_VerifyChecksum(const uint8_t *data, uint32_t length, uint16_t expected);

// `buffer` holds `length` bytes: the data, then its two check bytes (c0, c1).
// 1 when they match the data, -1 when not; 0 for a null buffer or a length of
// 2 or less (the buffer is then not read).
int GEN_UTIL_VerifyBufferChecksum(const uint8_t *buffer, uint32_t length);

// Operations of the streaming checksum.
inline constexpr uint8_t GEN_UTIL_CHECKSUM_START = 1;
inline constexpr uint8_t GEN_UTIL_CHECKSUM_ADD = 2;
inline constexpr uint8_t GEN_UTIL_CHECKSUM_FINISH = 3;

// Streaming check value over data that arrives in pieces, one at a time per
// program (the running sums are module state, unguarded):
// - START: resets the sums; data and length ignored; returns 0.
// - ADD: adds the `length` bytes at `data`; returns 0. START, ADD(piece 1),
//   ADD(piece 2), FINISH gives GEN_UTIL_CalChecksum of the two pieces joined.
// - FINISH: returns the check value; data and length ignored. It leaves c1
//   in place of the second sum; c1 equals that sum modulo 255, so a repeated
//   FINISH returns the same value and a further ADD goes on with the same
//   data. Begin every new check value with START.
// - any other operation: returns 0 and changes nothing.
uint16_t GEN_UTIL_BigBufCalChecksum(const uint8_t *data, uint32_t length, uint8_t operation);

// 1 when GEN_UTIL_BigBufCalChecksum(data, length, operation) returns
// `expected`, 0 otherwise (note: 0, not -1). It performs that operation, so
// START and ADD change the sums and compare `expected` with 0.
int GEN_UTIL_BigBufVerifyChecksum(const uint8_t *data, uint32_t length, uint8_t operation, uint16_t expected);

// The first `count` bytes (1 to 4) as a big-endian number: 12 34 56 78 gives
// 0x12345678 with count 4 and 0x1234 with count 2. Counts below 4 are never
// negative; count 4 gives the bytes' 32-bit pattern (bit 31 set is negative).
// Any other count returns 0 and reads nothing.
int32_t GEN_UTIL_ConvertToLongFromPointer(const uint8_t *bytes, uint8_t count);

// Count 1: bytes[0]; count 2: bytes[0] * 256 + bytes[1]; any other count
// returns 0 and reads nothing.
uint16_t GEN_UTIL_ConvertToShortFromPointer(const uint8_t *bytes, uint8_t count);

// Write `value` most significant byte first into `destination` (4 or 2
// bytes). The SmallEndian forms write exactly the same bytes in the same
// order as the BigEndian forms (most significant first), whatever the host:
// despite the name they are not least-significant-first writers.
void GEN_UTIL_Convert32bitToBigEndian(uint32_t value, uint8_t *destination);
void GEN_UTIL_Convert32bitToSmallEndian(uint32_t value, uint8_t *destination);
void GEN_UTIL_Convert16bitToBigEndian(uint16_t value, uint8_t *destination);
void GEN_UTIL_Convert16bitToSmallEndian(uint16_t value, uint8_t *destination);

// 1 on a little-endian host, 0 otherwise.
int GEN_UTIL_SystemUsedLittleEndian(void);

// ---------------------------------------------------------------------------
// Hex text, raw values and the escape codec
//
// Hex text has two upper-case digits per byte, the LOW nibble's digit first:
// 0x1F is written "F1". Multi-byte values are written least significant byte
// first, so the hex text of 0x1234 is "4321" (its digits reversed). Reading
// takes the first character of a pair as the high nibble and accepts lower
// case; GEN_UTIL_SwapNibbleForBinStr afterwards gives back the bytes that
// were written: 12 AB -> "21BA" -> 21 BA -> swap -> 12 AB.
// None of the hex text writers writes a NUL.
// ---------------------------------------------------------------------------

// The escape codec's module tables: the byte in plain data at index i is
// sent as the escape byte followed by escapeCharSubstitute[i].
// 0x1B -> FD, 0x02 -> FE, 0x03 -> FF, 0x00 -> FC.
inline constexpr uint8_t GEN_UTIL_ESC_TABLE_LENGTH = 4;
extern const uint8_t escapeCharCompare[GEN_UTIL_ESC_TABLE_LENGTH];
extern const uint8_t escapeCharSubstitute[GEN_UTIL_ESC_TABLE_LENGTH];

// High byte: digit of the value's high nibble; low byte: digit of its low
// nibble ('0'-'9', 'A'-'F'). 0x1F gives 0x3146.
uint16_t GEN_UTIL_BinToHexDec(uint8_t value);

// '0'-'9' give 0-9, 'A'-'F' and 'a'-'f' give 10-15. No validation: any other
// character gives (character - 0x61 + 10) modulo 256, so 'G' gives 0xF0.
// Check the text first where that matters.
uint8_t GEN_UTIL_HexDecToBin(uint8_t character);

// Write the hex text of a byte (2 characters), a 16-bit value (4) or a
// 32-bit value (8) at `position`; return the position after them.
char *GEN_UTIL_AddCharValToHexDecStr(char *position, uint8_t value);
char *GEN_UTIL_AddIntValToHexDecStr(char *position, uint16_t value);
char *GEN_UTIL_AddLongValToHexDecStr(char *position, uint32_t value);

// Write the value's bytes least significant first (2 or 4 bytes) at
// `position`; return the position after them.
uint8_t *GEN_UTIL_AddIntValToBinStr(uint8_t *position, uint16_t value);
uint8_t *GEN_UTIL_AddLongValToBinStr(uint8_t *position, uint32_t value);

// Hex text of `count` bytes into `destination` (room: 2 * count characters,
// no NUL written); returns the position after the text.
char *GEN_UTIL_ConvertBinStrToHexDecStr(const uint8_t *source, char *destination, uint8_t count);

// Reads `count` characters of hex text as pairs (first = high nibble) into
// count / 2 bytes at `destination`; a final odd character is ignored.
// Returns the position after the bytes written.
uint8_t *GEN_UTIL_ConvertHexDecStrToBinStr(const char *source, uint8_t *destination, uint8_t count);

// Exchanges the two nibbles of each of the `count` bytes, in place.
void GEN_UTIL_SwapNibbleForBinStr(uint8_t *bytes, uint32_t count);

// Number of the `length` data bytes equal to any of the `number` values
// (each byte counted once); 0 for a null pointer, a zero length or number.
uint32_t GEN_UTIL_CountNumMatchValue(const uint8_t *data, uint32_t length, const uint8_t *values,
                                     uint8_t number);

// Encodes `length` bytes: a byte equal to compare[i] (first match, i below
// tableLength) becomes `escape`, substitute[i]; any other byte is copied.
// `destination` needs room for 2 * length bytes. Returns the bytes written;
// 0, writing nothing, for a null pointer or a zero length or tableLength.
// Decoding gives the input back exactly when `escape` is itself one of the
// compare entries (0x1B with the module tables); otherwise it is not escaped.
uint32_t GEN_UTIL_EncodeBufWithEscChar(const uint8_t *source, uint32_t length, uint8_t *destination,
                                       const uint8_t *compare, const uint8_t *substitute, uint8_t escape,
                                       uint8_t tableLength);

// Reverses the encoder; takes the same arguments. `escape` followed by
// substitute[i] gives compare[i]; followed by any other byte c gives c alone;
// as the last source byte it is written itself. `destination` needs room for
// `length` bytes. Returns the bytes written; 0 under the encoder's guard.
uint32_t GEN_UTIL_DeCodeBufWithEscChar(const uint8_t *source, uint32_t length, uint8_t *destination,
                                       const uint8_t *compare, const uint8_t *substitute, uint8_t escape,
                                       uint8_t tableLength);

// ---------------------------------------------------------------------------
// String routines and input checks
//
// Unlike the standard library, copy and append return the END of the text
// (its NUL), and GEN_UTIL_StrnCmp says only equal or not.
// ---------------------------------------------------------------------------

// 1 when the first `count` bytes are equal, -1 otherwise. Compares exactly
// `count` bytes, past any NUL. Count 0 gives 1.
int GEN_UTIL_StrnCmp(const char *a, const char *b, uint32_t count);

// Copies `source` with its NUL; returns the position of the NUL written.
char *GEN_UTIL_StrCpy(char *destination, const char *source);

// Copies exactly `count` bytes, NULs in the source included, then writes a
// NUL (room: count + 1); returns destination + count, the NUL's position.
// The command framing appends a payload of known length this way and goes
// on at the returned position.
char *GEN_UTIL_StrnCpy(char *destination, const char *source, uint32_t count);

// Appends `source` at the destination's NUL; returns the new NUL's position.
char *GEN_UTIL_StrCat(char *destination, const char *source);

// Number of bytes before the NUL.
uint32_t GEN_UTIL_StrLen(const char *text);

// 1 when every character is '0'-'9' (the empty text too), -1 otherwise and
// for a null text.
int GEN_UTIL_IsStrNumericalOnly(const char *text);

// Removes every space (0x20 only; tabs and other white space stay), in
// place. 1, or -1 for a null text.
int GEN_UTIL_StripOutSpaceCharacter(char *text);

// 1 when every character is a digit or one of the first `number` allowed
// characters c1..c5 (none for number 0 or less); the empty text gives 1.
// -1 otherwise, for a null text or a number above 5. It checks characters
// only: with "." allowed, "1.2.3" passes.
int GEN_UTIL_IsStrNumericalAndTheseChars(const char *text, char c1, char c2, char c3, char c4, char c5,
                                         int number);

// Bytes (1 to 4) of the well-formed UTF-8 character at the start of `text`;
// 0 when the text does not begin with one (a byte that cannot start a
// character, a cut or overlong sequence, a surrogate, beyond U+10FFFF) or
// begins with its NUL. The bytes are read only up to the first that fails.
int GEN_UTIL_Utf8CharLength(const char *text);

// The one rule for a text that the program puts into a file (the settings
// file, the calibration record, the certificate): valid UTF-8 only, no
// control character (U+0000 to U+001F, U+007F to U+009F: tab, line breaks,
// vertical tab and form feed among them) and no line or paragraph separator
// (U+2028, U+2029). Limits on such a text are counted in bytes.
inline constexpr int GEN_UTIL_TEXT_OK = 0;
inline constexpr int GEN_UTIL_TEXT_NOT_UTF8 = 1;   // a byte that begins no well-formed character
inline constexpr int GEN_UTIL_TEXT_LINE_BREAK = 2; // CR or LF
inline constexpr int GEN_UTIL_TEXT_CONTROL = 3;    // any other control character
inline constexpr int GEN_UTIL_TEXT_SEPARATOR = 4;  // U+2028 or U+2029
// The first fault of `text` by the rule, in the order found; GEN_UTIL_TEXT_OK when none.
int GEN_UTIL_CheckFileText(const char *text);

// Copies `from` into `to` (at most size - 1 bytes and a NUL; nothing when
// size is 0) so that it keeps the rule: each byte that begins no UTF-8
// character becomes U+FFFD, and so does each control character and
// separator, except CR and LF when `keepLineBreaks` is 1. A character that
// does not fit is left out whole. Returns the length written.
int GEN_UTIL_CopyAsFileText(char *to, int size, const char *from, int keepLineBreaks);

// A calendar date written "YYYY-MM-DD" (ISO 8601, years 1 to 9999, the
// Gregorian calendar): 1 with its days as the number YYYYMMDD in *day
// (comparable as a number), or -1 for any other text, an impossible date
// ("2027-02-30") included. `day` may be null.
int GEN_UTIL_ParseIsoDate(const char *text, long *day);

// The SHA-256 digest of `count` bytes as 64 lower-case hexadecimal digits and
// a NUL in `hex`.
void GEN_UTIL_Sha256Hex(const void *bytes, size_t count, char hex[65]);

// ---------------------------------------------------------------------------
// Decimal text and ADC conversions
//
// ADC counts are 24-bit, unsigned: 0 is 0 V, 16777215 (0xFFFFFF) the full
// scale of 5 V (5000 mV, 5000000 uV). Conversions truncate, never round.
// These routines format into utiTmpBuf and share it: not reentrant.
// ---------------------------------------------------------------------------

inline constexpr int GEN_UTIL_TMP_BUF_SIZE = 50;

// Scratch text of the conversions; after a call it holds the last number
// formatted. Read it if you like; never write it.
extern char utiTmpBuf[GEN_UTIL_TMP_BUF_SIZE];

// Decimal text of the `count` bytes read as a big-endian number: 1 and 2
// bytes unsigned (0-255, 0-65535), 4 bytes signed 32-bit ("-2147483648" is
// the longest: room 12). Count 3 or any other writes the empty text.
void GEN_UTIL_Bin2Ascii(const uint8_t *bytes, char *destination, uint8_t count);

// floor(count * 5000 / 16777215) millivolts, resp. floor(count * 5000000 /
// 16777215) microvolts, as decimal text (room 11). Exact for every 32-bit
// count; above 16777215 the value is simply beyond full scale.
// 3355 gives 0 mV / 999 uV, 3356 gives 1 mV / 1000 uV.
void GEN_UTIL_24bitADCToMilliVoltAscii(uint32_t count, char *destination);
void GEN_UTIL_24bitADCToMicroVoltAscii(uint32_t count, char *destination);

// Millivolts with two decimals, truncated (the microvolt units are
// dropped): 1234567 gives "1234.56", 999 gives "0.99", 5 gives "0.00".
// Room: 11.
void GEN_UTIL_MicroVoltToMilliVoltDisplay(uint32_t microvolts, char *destination);

// A number in the "C" notation whatever the locale (a decimal point; the
// shortest fixed form that reads back as the same value), NUL-terminated.
// Returns the length written, or -1 when it does not fit in `size`.
template <typename Number> int GEN_UTIL_FormatNumber(char *out, size_t size, Number value) {
    if (size == 0)
        return -1;
    std::to_chars_result r;
    if constexpr (std::is_floating_point_v<Number>)
        r = std::to_chars(out, out + size - 1, value, std::chars_format::fixed);
    else
        r = std::to_chars(out, out + size - 1, value);
    if (r.ec != std::errc())
        return -1;
    *r.ptr = '\0';
    return static_cast<int>(r.ptr - out);
}
