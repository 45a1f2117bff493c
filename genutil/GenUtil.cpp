// GenUtil.cpp - the GEN_UTIL general utility library.
//
// Invariants: the Fletcher sums are always kept below 255 (reduced after
// every byte), so check bytes come out in 1 to 255. Byte order is built on
// shifts only, so no result depends on the host. The streaming sums and
// utiTmpBuf are the only state.
#include "genutil/GenUtil.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

// The two tables pair by index: 1B goes with FD, 02 with FE, 03 with FF and 00 with FC. Reordering
// one without the other breaks decoding of data already encoded.
const uint8_t escapeCharCompare[GEN_UTIL_ESC_TABLE_LENGTH] = {0x1B, 0x02, 0x03, 0x00};
const uint8_t escapeCharSubstitute[GEN_UTIL_ESC_TABLE_LENGTH] = {0xFD, 0xFE, 0xFF, 0xFC};

// Shared scratch space: each decimal conversion through formatDecimal overwrites it, so its
// content lasts only until the next one, and concurrent calls would mix their text.
char utiTmpBuf[GEN_UTIL_TMP_BUF_SIZE];

namespace {

constexpr uint32_t kFletcherModulus = 255;
constexpr uint32_t kAdcFullScale = 16777215; // 2^24 - 1 counts = 5 V
constexpr uint32_t kFullScaleMilliVolt = 5000;
constexpr uint32_t kFullScaleMicroVolt = 5000000;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Largest decimal place value of a number of as many bytes as the index;
// 0 where that byte count has no text.
constexpr uint32_t kTopPlaceByByteCount[] = {0, 100, 10000, 0, 1000000000};

// The streaming checksum's running sums (one check value at a time).
uint32_t bigBufSum1 = 0;
uint32_t bigBufSum2 = 0;

// The second sum adds up the successive first sums, which makes the result depend on byte order.
// Bytes 01 02 give sum1 = 1, 3 and sum2 = 1, 4, while 02 01 ends with sum2 = 5.
void addToSums(uint32_t &sum1, uint32_t &sum2, const uint8_t *data, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        sum1 = (sum1 + data[i]) % kFletcherModulus;
        sum2 = (sum2 + sum1) % kFletcherModulus;
    }
}

// The two check bytes that bring both sums to 0; *c1 receives the second.
uint16_t checkValueOfSums(uint32_t sum1, uint32_t sum2, uint32_t *c1) {
    // Subtracting a remainder from 255 gives 1 to 255, so 255 stands in for 0. For sums 3 and 4,
    // c0 = 255 - 7 = 248 and c1 = 255 - 251 = 4, giving F804. Running 248 and then 4 through the
    // sums brings both to 0.
    const uint32_t c0 = kFletcherModulus - ((sum1 + sum2) % kFletcherModulus);
    *c1 = kFletcherModulus - ((sum1 + c0) % kFletcherModulus);
    return static_cast<uint16_t>((c0 << 8) | *c1);
}

// Index of the first entry equal to `value` among the first `length`, or -1.
int indexInTable(const uint8_t *table, uint8_t length, uint8_t value) {
    for (int i = 0; i < length; ++i) {
        if (table[i] == value) {
            return i;
        }
    }
    return -1;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Formats into utiTmpBuf, then copies that to the destination.
void formatDecimal(uint32_t value, char *destination) {
    // The longest 32-bit value has 10 digits, so the destination needs up to 11 bytes with the
    // terminator.
    std::snprintf(utiTmpBuf, sizeof utiTmpBuf, "%" PRIu32, value);
    GEN_UTIL_StrCpy(destination, utiTmpBuf);
}

// floor(count * fullScale / kAdcFullScale), in 64 bits so that no 32-bit
// count wraps.
uint32_t adcCountToVolts(uint32_t count, uint32_t fullScale) {
    // The division truncates: 8388607 counts at 5000 mV is just under 2500 and gives 2499, while
    // 8388608 gives 2500. Counts above full scale are not clamped.
    return static_cast<uint32_t>(static_cast<uint64_t>(count) * fullScale / kAdcFullScale);
}

} // namespace

// ---------------------------------------------------------------------------
// Check values and byte order
// ---------------------------------------------------------------------------

uint16_t GEN_UTIL_CalChecksum(const uint8_t *data, uint32_t length) {
    // Local sums keep this independent of a streaming calculation in progress. An empty buffer
    // gives FFFF, since both sums are 0 and each check byte becomes 255.
    uint32_t sum1 = 0;
    uint32_t sum2 = 0;
    addToSums(sum1, sum2, data, length);
    uint32_t c1 = 0;
    return checkValueOfSums(sum1, sum2, &c1);
}

int GEN_UTIL_VerifyChecksum(const uint8_t *data, uint32_t length, uint16_t expected) {
    return GEN_UTIL_CalChecksum(data, length) == expected ? 1 : -1;
}

int GEN_UTIL_VerifyBufferChecksum(const uint8_t *buffer, uint32_t length) {
    // Three results are possible: 0 when there is no buffer or no data ahead of the two check
    // bytes, 1 for a match and -1 for a mismatch. Testing for nonzero would accept a mismatch.
    if (buffer == nullptr || length <= 2) {
        return 0;
    }
    // The stored value is the last two bytes, high byte first, as GEN_UTIL_Convert16bitToBigEndian
    // writes it.
    const uint16_t stored = GEN_UTIL_ConvertToShortFromPointer(buffer + length - 2, 2);
    return GEN_UTIL_VerifyChecksum(buffer, length - 2, stored);
}

uint16_t GEN_UTIL_BigBufCalChecksum(const uint8_t *data, uint32_t length, uint8_t operation) {
    switch (operation) {
    case GEN_UTIL_CHECKSUM_START:
        // A new value must begin here, because FINISH does not clear the sums. Blocks added after
        // a FINISH continue the same stream.
        bigBufSum1 = 0;
        bigBufSum2 = 0;
        return 0;
    case GEN_UTIL_CHECKSUM_ADD:
        addToSums(bigBufSum1, bigBufSum2, data, length);
        return 0;
    case GEN_UTIL_CHECKSUM_FINISH:
        // c1 takes the second sum's place; being equal to it modulo 255, it leaves
        // every later result as it was.
        return checkValueOfSums(bigBufSum1, bigBufSum2, &bigBufSum2);
    // An unknown operation leaves the running sums untouched.
    default:
        return 0;
    }
}

int GEN_UTIL_BigBufVerifyChecksum(const uint8_t *data, uint32_t length, uint8_t operation,
                                  uint16_t expected) {
    // The operation is carried out before the comparison, so this call also advances the stream.
    // START and ADD return 0, so the comparison says something about the data only with FINISH. A
    // mismatch is 0 here, not -1.
    return GEN_UTIL_BigBufCalChecksum(data, length, operation) == expected ? 1 : 0;
}

int32_t GEN_UTIL_ConvertToLongFromPointer(const uint8_t *bytes, uint8_t count) {
    // A count outside 1 to 4 reads nothing and gives 0, which the caller cannot tell from a real
    // zero.
    if (count < 1 || count > 4) {
        return 0;
    }
    uint32_t value = 0;
    for (uint8_t i = 0; i < count; ++i) {
        // Earlier bytes end up more significant: 01 02 gives 0x0102. Fewer than four bytes are not
        // sign-extended, so a single FF gives 255, while four FF bytes give -1.
        value = (value << 8) | bytes[i];
    }
    return static_cast<int32_t>(value);
}

uint16_t GEN_UTIL_ConvertToShortFromPointer(const uint8_t *bytes, uint8_t count) {
    if (count < 1 || count > 2) {
        return 0;
    }
    return static_cast<uint16_t>(GEN_UTIL_ConvertToLongFromPointer(bytes, count));
}

void GEN_UTIL_Convert32bitToBigEndian(uint32_t value, uint8_t *destination) {
    // Shifts select bytes by value, not by memory position, so 0x12345678 is stored as 12 34 56 78
    // on any host.
    destination[0] = static_cast<uint8_t>(value >> 24);
    destination[1] = static_cast<uint8_t>(value >> 16);
    destination[2] = static_cast<uint8_t>(value >> 8);
    destination[3] = static_cast<uint8_t>(value);
}

void GEN_UTIL_Convert32bitToSmallEndian(uint32_t value, uint8_t *destination) {
    GEN_UTIL_Convert32bitToBigEndian(value, destination);
}

void GEN_UTIL_Convert16bitToBigEndian(uint16_t value, uint8_t *destination) {
    destination[0] = static_cast<uint8_t>(value >> 8);
    destination[1] = static_cast<uint8_t>(value);
}

void GEN_UTIL_Convert16bitToSmallEndian(uint16_t value, uint8_t *destination) {
    GEN_UTIL_Convert16bitToBigEndian(value, destination);
}

int GEN_UTIL_SystemUsedLittleEndian(void) {
    const uint16_t probe = 0x00FF;
    uint8_t first = 0;
    // Copying the first byte in memory exposes the host's order: FF means the low byte comes
    // first. memcpy reads it without an alignment or aliasing problem.
    std::memcpy(&first, &probe, 1);
    return first == 0xFF ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Hex text, raw values and the escape codec
// ---------------------------------------------------------------------------

uint16_t GEN_UTIL_BinToHexDec(uint8_t value) {
    const uint8_t high = static_cast<uint8_t>(kHexDigits[value >> 4]);
    const uint8_t low = static_cast<uint8_t>(kHexDigits[value & 0x0F]);
    // The high digit sits in the upper byte: 0x1B gives '1' above 'B', that is 0x3142. Callers
    // take the characters out by shifting, not by copying memory.
    return static_cast<uint16_t>((high << 8) | low);
}

uint8_t GEN_UTIL_HexDecToBin(uint8_t character) {
    if (character >= '0' && character <= '9') {
        return static_cast<uint8_t>(character - '0');
    }
    if (character >= 'A' && character <= 'F') {
        return static_cast<uint8_t>(character - 'A' + 10);
    }
    // Lower case lands on 10-15; anything else wraps unchecked.
    return static_cast<uint8_t>(character - 0x61 + 10);
}

char *GEN_UTIL_AddCharValToHexDecStr(char *position, uint8_t value) {
    // The low byte is written first, so the text has the low nibble in front: 0x1B becomes "B1".
    // No terminator is added; the returned position lets calls be chained, and the caller ends the
    // string.
    const uint16_t digits = GEN_UTIL_BinToHexDec(value);
    *position++ = static_cast<char>(digits & 0xFF);
    *position++ = static_cast<char>(digits >> 8);
    return position;
}

char *GEN_UTIL_AddIntValToHexDecStr(char *position, uint16_t value) {
    // Bytes go out least significant first and each has its nibbles reversed, so the digits come
    // out fully backwards: 0x1234 becomes "4321".
    for (int shift = 0; shift < 16; shift += 8) {
        position = GEN_UTIL_AddCharValToHexDecStr(position, static_cast<uint8_t>(value >> shift));
    }
    return position;
}

char *GEN_UTIL_AddLongValToHexDecStr(char *position, uint32_t value) {
    // The same reversal over four bytes: 0x12345678 becomes the eight characters "87654321", again
    // without a terminator.
    for (int shift = 0; shift < 32; shift += 8) {
        position = GEN_UTIL_AddCharValToHexDecStr(position, static_cast<uint8_t>(value >> shift));
    }
    return position;
}

uint8_t *GEN_UTIL_AddIntValToBinStr(uint8_t *position, uint16_t value) {
    // Raw bytes go least significant first, so 0x1234 is stored as 34 12, the opposite order to
    // the big-endian converters.
    for (int shift = 0; shift < 16; shift += 8) {
        *position++ = static_cast<uint8_t>(value >> shift);
    }
    return position;
}

uint8_t *GEN_UTIL_AddLongValToBinStr(uint8_t *position, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        *position++ = static_cast<uint8_t>(value >> shift);
    }
    return position;
}

char *GEN_UTIL_ConvertBinStrToHexDecStr(const uint8_t *source, char *destination, uint8_t count) {
    // The destination needs two characters per source byte and gets no terminator. A count of 0
    // returns it unchanged.
    for (uint8_t i = 0; i < count; ++i) {
        destination = GEN_UTIL_AddCharValToHexDecStr(destination, source[i]);
    }
    return destination;
}

uint8_t *GEN_UTIL_ConvertHexDecStrToBinStr(const char *source, uint8_t *destination, uint8_t count) {
    // Here count is characters, not bytes. An odd last character is ignored, and the loop stops
    // before the unsigned counter could drop below zero.
    for (uint8_t left = count; left >= 2; left -= 2, source += 2) {
        // The first character is taken as the high nibble, the reverse of
        // GEN_UTIL_AddCharValToHexDecStr. Text from that writer therefore needs
        // GEN_UTIL_SwapNibbleForBinStr after this conversion.
        const uint8_t high = static_cast<uint8_t>(GEN_UTIL_HexDecToBin(static_cast<uint8_t>(source[0])) << 4);
        // The mask keeps a character that is not a hex digit from spilling into the high nibble;
        // such input still yields a byte and no error.
        const uint8_t low = GEN_UTIL_HexDecToBin(static_cast<uint8_t>(source[1])) & 0x0F;
        *destination++ = static_cast<uint8_t>(high | low);
    }
    return destination;
}

void GEN_UTIL_SwapNibbleForBinStr(uint8_t *bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        // The shift is done in int, and the cast drops the bits pushed above bit 7. Applying the
        // swap twice restores the bytes.
        bytes[i] = static_cast<uint8_t>((bytes[i] << 4) | (bytes[i] >> 4));
    }
}

uint32_t GEN_UTIL_CountNumMatchValue(const uint8_t *data, uint32_t length, const uint8_t *values,
                                     uint8_t number) {
    if (data == nullptr || values == nullptr) {
        return 0;
    }
    uint32_t matches = 0;
    for (uint32_t i = 0; i < length; ++i) {
        // A byte counts once even if the table lists it twice. With the encoder's compare table,
        // the total is the number of extra bytes encoding will need.
        if (indexInTable(values, number, data[i]) >= 0) {
            ++matches;
        }
    }
    return matches;
}

namespace {

// The escape codec's guard, the same for both directions.
bool codecArgumentsValid(const uint8_t *source, uint32_t length, const uint8_t *destination,
                         const uint8_t *compare, const uint8_t *substitute, uint8_t tableLength) {
    // An empty source or table is refused like a null pointer, so a codec result of 0 means that
    // nothing was written.
    return source != nullptr && destination != nullptr && compare != nullptr && substitute != nullptr &&
           length != 0 && tableLength != 0;
}

} // namespace

// The destination must hold up to twice the length and must not overlap the source: each escaped
// byte moves the write position further ahead of the read position, so unread input would be
// overwritten.
uint32_t GEN_UTIL_EncodeBufWithEscChar(const uint8_t *source, uint32_t length, uint8_t *destination,
                                       const uint8_t *compare, const uint8_t *substitute, uint8_t escape,
                                       uint8_t tableLength) {
    if (!codecArgumentsValid(source, length, destination, compare, substitute, tableLength)) {
        return 0;
    }
    uint32_t written = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const int entry = indexInTable(compare, tableLength, source[i]);
        if (entry >= 0) {
            // The escape byte must itself be in the compare table for decoding to be exact.
            // Otherwise a literal escape would be copied plain and later read as the start of a
            // pair.
            destination[written++] = escape;
            destination[written++] = substitute[entry];
        } else {
            destination[written++] = source[i];
        }
    }
    return written;
}

uint32_t GEN_UTIL_DeCodeBufWithEscChar(const uint8_t *source, uint32_t length, uint8_t *destination,
                                       const uint8_t *compare, const uint8_t *substitute, uint8_t escape,
                                       uint8_t tableLength) {
    if (!codecArgumentsValid(source, length, destination, compare, substitute, tableLength)) {
        return 0;
    }
    uint32_t written = 0;
    for (uint32_t i = 0; i < length; ++i) {
        // An escape in the last position has no partner to read, so it is copied as an ordinary
        // byte instead of reading past the source.
        if (source[i] != escape || i + 1 == length) {
            destination[written++] = source[i];
            continue;
        }
        const uint8_t next = source[++i];
        const int entry = indexInTable(substitute, tableLength, next);
        // An unknown byte after an escape is kept and the escape dropped, so 1B 41 decodes to 41.
        // Two bytes in give one out, so the output is at most as long as the input.
        destination[written++] = entry >= 0 ? compare[entry] : next;
    }
    return written;
}

// ---------------------------------------------------------------------------
// String routines and input checks
// ---------------------------------------------------------------------------

int GEN_UTIL_StrnCmp(const char *a, const char *b, uint32_t count) {
    // Unlike strncmp, equality is 1 and a difference is -1, and a terminator does not end the
    // comparison. Both buffers must be readable up to the first difference or to count. A count of
    // 0 compares equal.
    for (uint32_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) {
            return -1;
        }
    }
    return 1;
}

char *GEN_UTIL_StrCpy(char *destination, const char *source) {
    while (*source != '\0') {
        *destination++ = *source++;
    }
    *destination = '\0';
    // The result points at the new terminator, not at the start, so a following append can begin
    // there without measuring the string again.
    return destination;
}

char *GEN_UTIL_StrnCpy(char *destination, const char *source, uint32_t count) {
    // Exactly count bytes are copied, even past a terminator in the source, and one more is then
    // written. The destination needs count + 1 bytes.
    for (uint32_t i = 0; i < count; ++i) {
        *destination++ = source[i];
    }
    *destination = '\0';
    return destination;
}

char *GEN_UTIL_StrCat(char *destination, const char *source) {
    return GEN_UTIL_StrCpy(destination + GEN_UTIL_StrLen(destination), source);
}

uint32_t GEN_UTIL_StrLen(const char *text) {
    uint32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

int GEN_UTIL_IsStrNumericalOnly(const char *text) {
    // With no extra characters in use the text may hold digits only. An empty string passes, since
    // there is nothing to reject.
    return GEN_UTIL_IsStrNumericalAndTheseChars(text, 0, 0, 0, 0, 0, 0);
}

int GEN_UTIL_StripOutSpaceCharacter(char *text) {
    if (text == nullptr) {
        return -1;
    }
    // The text is compacted in place; the write position cannot pass the read position. "1 2 3"
    // becomes "123", while tabs and other white space stay.
    char *kept = text;
    for (const char *scan = text; *scan != '\0'; ++scan) {
        if (*scan != ' ') {
            *kept++ = *scan;
        }
    }
    *kept = '\0';
    return 1;
}

int GEN_UTIL_IsStrNumericalAndTheseChars(const char *text, char c1, char c2, char c3, char c4, char c5,
                                         int number) {
    // The limit matches the five-entry array below; a larger number would make the search run off
    // its end.
    if (text == nullptr || number > 5) {
        return -1;
    }
    const char allowed[5] = {c1, c2, c3, c4, c5};
    // Only the first `number` characters count, so unused arguments can be 0. A negative number is
    // treated as none.
    const uint8_t inUse = static_cast<uint8_t>(number > 0 ? number : 0);
    for (; *text != '\0'; ++text) {
        // Characters are checked one by one, not the form of the number: with '.' allowed, both
        // "1.5" and "1.2.3" pass.
        if (!isDigit(*text) && indexInTable(reinterpret_cast<const uint8_t *>(allowed), inUse,
                                            static_cast<uint8_t>(*text)) < 0) {
            return -1;
        }
    }
    return 1;
}

int GEN_UTIL_Utf8CharLength(const char *text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    // The end of the text gives 0 just as a malformed character does, so callers must test for the
    // terminator first.
    if (p[0] == 0)
        return 0;
    if (p[0] < 0x80)
        return 1;
    // The lead byte fixes the length and the range of the second byte, which
    // keeps out overlong forms, surrogates and code points above U+10FFFF.
    struct Lead {
        unsigned char first, last; // lead byte range
        int length;
        unsigned char secondLow, secondHigh;
    };
    static const Lead leads[] = {
        {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
        {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
        {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
    };
    for (const Lead &lead : leads) {
        if (p[0] < lead.first || p[0] > lead.last)
            continue;
        // A terminator fails this range check, so a character cut off by the end of the string is
        // refused before any byte beyond it is read. The loop below stops the same way.
        if (p[1] < lead.secondLow || p[1] > lead.secondHigh)
            return 0;
        for (int i = 2; i < lead.length; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return 0;
        return lead.length;
    }
    // Lead bytes 80 to C1 and F5 to FF match no row: they are stray continuation bytes, overlong
    // forms or values beyond Unicode.
    return 0;
}

namespace {

// The code point of the well-formed character of `bytes` bytes at `p`.
unsigned long CodePoint(const unsigned char *p, int bytes) {
    if (bytes == 1)
        return p[0];
    // The mask keeps the lead byte's payload: 1F for two bytes, 0F for three and 07 for four. E2
    // 80 A8 starts at 2, becomes 0x80 and ends at 0x2028.
    unsigned long c = p[0] & (0x7F >> bytes);
    for (int i = 1; i < bytes; ++i)
        c = (c << 6) | (p[i] & 0x3F);
    return c;
}

int CharacterFault(const char *text, int &bytes) {
    // The length is passed back even when a fault is returned: 0 for malformed bytes, otherwise
    // the full character. GEN_UTIL_CopyAsFileText needs it to step over what it replaces.
    bytes = GEN_UTIL_Utf8CharLength(text);
    if (bytes <= 0)
        return GEN_UTIL_TEXT_NOT_UTF8;
    const unsigned long c = CodePoint(reinterpret_cast<const unsigned char *>(text), bytes);
    // Line breaks are tested before the control range, which contains them, so that callers can
    // treat them apart.
    if (c == '\r' || c == '\n')
        return GEN_UTIL_TEXT_LINE_BREAK;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return GEN_UTIL_TEXT_CONTROL;
    if (c == 0x2028 || c == 0x2029)
        return GEN_UTIL_TEXT_SEPARATOR;
    return GEN_UTIL_TEXT_OK;
}

} // namespace

int GEN_UTIL_CheckFileText(const char *text) {
    // A null text has nothing to object to and counts as acceptable, like an empty one.
    if (text == nullptr)
        return GEN_UTIL_TEXT_OK;
    for (const char *p = text; *p != '\0';) {
        int bytes = 0;
        const int fault = CharacterFault(p, bytes);
        if (fault != GEN_UTIL_TEXT_OK)
            return fault;
        // An accepted character is at least one byte long, so the scan moves forward on each pass.
        p += bytes;
    }
    return GEN_UTIL_TEXT_OK;
}

int GEN_UTIL_CopyAsFileText(char *to, int size, const char *from, int keepLineBreaks) {
    // Without room for even the terminator nothing is written, so the destination is not a valid
    // string after this return.
    if (to == nullptr || size <= 0)
        return 0;
    // These three bytes are the UTF-8 form of U+FFFD, the Unicode replacement character. A
    // replaced single byte therefore grows to three.
    static const char replacement[] = "\xEF\xBF\xBD";
    int length = 0;
    for (const char *p = from != nullptr ? from : ""; *p != '\0';) {
        int bytes = 0;
        const int fault = CharacterFault(p, bytes);
        const bool keep =
            fault == GEN_UTIL_TEXT_OK || (fault == GEN_UTIL_TEXT_LINE_BREAK && keepLineBreaks == 1);
        const char *put = keep ? p : replacement;
        const int count = keep ? bytes : static_cast<int>(sizeof replacement - 1);
        // Equality also stops the copy, which reserves the last byte for the terminator, and whole
        // characters are dropped, not cut. With size 4, "ab" followed by a two-byte character
        // gives "ab", because 2 >= 4 - 2.
        if (count >= size - length)
            break;
        std::memcpy(to + length, put, static_cast<size_t>(count));
        length += count;
        // After malformed input only one byte is skipped, so each bad byte gets its own
        // replacement and the scan picks up at the next good character. A well-formed but refused
        // character is skipped whole.
        p += bytes > 0 ? bytes : 1;
    }
    to[length] = '\0';
    return length;
}

// ---------------------------------------------------------------------------
// Decimal text and ADC conversions
// ---------------------------------------------------------------------------

void GEN_UTIL_Bin2Ascii(const uint8_t *bytes, char *destination, uint8_t count) {
    // The bytes are read most significant first. For a count outside 1 to 4 nothing is read, and
    // the zero place value below leaves an empty string; a count of 3 also ends empty.
    uint32_t number = static_cast<uint32_t>(GEN_UTIL_ConvertToLongFromPointer(bytes, count));
    uint32_t place = count < sizeof kTopPlaceByByteCount / sizeof kTopPlaceByByteCount[0]
                         ? kTopPlaceByByteCount[count]
                         : 0;
    char *out = destination;
    if (place != 0) {
        // Bit 31 can only be set by 4 bytes: those are signed.
        if ((number & 0x80000000u) != 0) {
            *out++ = '-';
            // Negating in unsigned arithmetic also handles the most negative value: 80 00 00 00
            // stays 2147483648 and prints as -2147483648 without signed overflow.
            number = 0u - number;
        }
        bool started = false;
        // Digits come from the highest place down, and `started` hides leading zeros but keeps
        // inner ones: 7 prints as "7", and 205 as "205".
        for (; place != 0; place /= 10) {
            const uint32_t digit = number / place;
            number -= digit * place;
            if (digit != 0 || started) {
                *out++ = static_cast<char>('0' + digit);
                started = true;
            }
        }
        // A value of zero never sets `started`, so its one digit is added here.
        if (!started) {
            *out++ = '0';
        }
    }
    *out = '\0';
}

void GEN_UTIL_24bitADCToMilliVoltAscii(uint32_t count, char *destination) {
    // Full scale, 16777215 counts, prints as "5000"; fractions of a millivolt are cut off.
    formatDecimal(adcCountToVolts(count, kFullScaleMilliVolt), destination);
}

void GEN_UTIL_24bitADCToMicroVoltAscii(uint32_t count, char *destination) {
    formatDecimal(adcCountToVolts(count, kFullScaleMicroVolt), destination);
}

void GEN_UTIL_MicroVoltToMilliVoltDisplay(uint32_t microvolts, char *destination) {
    // The whole millivolts must be written first, since the decimals are appended to them. The
    // third decimal is dropped, not rounded: 1239 gives "1.23" and 5 gives "0.00". The longest
    // result needs 11 bytes with its terminator.
    formatDecimal(microvolts / 1000, destination);
    const uint32_t fraction = microvolts % 1000;
    char decimals[4] = {'.', static_cast<char>('0' + fraction / 100),
                        static_cast<char>('0' + (fraction % 100) / 10), '\0'};
    GEN_UTIL_StrCat(destination, decimals);
}

// ---------------------------------------------------------------------------
// SHA-256 (FIPS 180-4)
// ---------------------------------------------------------------------------

namespace {

const uint32_t kSha256Round[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

uint32_t RotateRight(uint32_t x, int n) {
    // The count must be from 1 to 31; with 0 the left shift would be by 32, which is undefined.
    // The calls below pass constants within that range.
    return (x >> n) | (x << (32 - n));
}

void Sha256Block(uint32_t state[8], const unsigned char *block) {
    uint32_t w[64];
    // Words are assembled high byte first on any host. The casts come before the shifts because a
    // byte promoted to int could overflow into the sign bit when shifted by 24.
    for (int i = 0; i < 16; ++i)
        w[i] = static_cast<uint32_t>(block[4 * i]) << 24 | static_cast<uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<uint32_t>(block[4 * i + 2]) << 8 | static_cast<uint32_t>(block[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The rounds work on copies because the incoming state is still needed at the end, where it is
    // added to the result to chain the blocks.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
        const uint32_t choice = (e & f) ^ (~e & g);
        const uint32_t t1 = h + s1 + choice + kSha256Round[i] + w[i];
        const uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = s0 + majority;
        // The shifting runs from h back to a so that each variable takes its neighbour's old
        // value. Setting e before d changes matters for the same reason.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

} // namespace

void GEN_UTIL_Sha256Hex(const void *bytes, size_t count, char hex[65]) {
    uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto *p = static_cast<const unsigned char *>(bytes);
    size_t left = count;
    // Whole blocks are hashed straight from the input, leaving 0 to 63 bytes for the padded tail.
    for (; left >= 64; p += 64, left -= 64)
        Sha256Block(state, p);
    unsigned char tail[128] = {};
    // The guard skips the copy for an empty remainder, so a null pointer with a count of 0 is not
    // passed to memcpy.
    if (left > 0)
        std::memcpy(tail, p, left);
    tail[left] = 0x80;
    // The 0x80 marker and the 8-byte length must fit after the remainder: 55 + 1 + 8 fills one
    // block exactly, while 56 needs a second.
    const size_t tailSize = left < 56 ? 64 : 128;
    // The length covers the whole message, not just the tail, and is in bits: 3 bytes store 24, or
    // 0x18, in the last byte. The zeros between marker and length come from the array's
    // initialisation.
    const unsigned long long bits = static_cast<unsigned long long>(count) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    Sha256Block(state, tail);
    if (tailSize == 128)
        Sha256Block(state, tail + 64);
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        // Each state word gives four bytes, highest first: for i = 5 this is state[1] shifted
        // right by 16.
        const unsigned char byte = static_cast<unsigned char>(state[i / 4] >> (24 - 8 * (i % 4)));
        hex[2 * i] = digits[byte >> 4];
        hex[2 * i + 1] = digits[byte & 0x0F];
    }
    hex[64] = '\0';
}

int GEN_UTIL_ParseIsoDate(const char *text, long *day) {
    // The length is checked before the dashes are looked at, so a shorter text is not read past
    // its end.
    if (text == nullptr || std::strlen(text) != 10 || text[4] != '-' || text[7] != '-')
        return -1;
    long parts[3] = {};
    // Each pair is the start and width of a field in YYYY-MM-DD. Signs and spaces are refused,
    // because each position must hold a digit.
    const int at[3][2] = {{0, 4}, {5, 2}, {8, 2}};
    for (int p = 0; p < 3; p++)
        for (int i = 0; i < at[p][1]; i++) {
            const char c = text[at[p][0] + i];
            if (c < '0' || c > '9')
                return -1;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    const long year = parts[0], month = parts[1], date = parts[2];
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int lengths[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table. The leap-year entry lets 2024-02-29
    // through and refuses 2023-02-29.
    if (year < 1 || month < 1 || month > 12 || date < 1 || date > lengths[month - 1])
        return -1;
    // A null `day` asks for validation only. The result, such as 20240229, sorts in date order but
    // is not a day count: 20240301 is the next day, yet 72 higher.
    if (day != nullptr)
        *day = year * 10000 + month * 100 + date;
    return 1;
}
