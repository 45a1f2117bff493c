// Fuzz target: the escape codec, the hex text codec and the check values of
// GEN_UTIL on arbitrary bytes.
#include "genutil/GenUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kEscape = 0x1B; // one of the compare entries, so decoding is exact

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void checkEscapeRoundTrip(const uint8_t *data, uint32_t size) {
    // Twice the input is the most the encoder can write, reached when each byte is reserved and
    // becomes an escape pair.
    std::vector<uint8_t> coded(2 * size);
    const uint32_t codedSize =
        GEN_UTIL_EncodeBufWithEscChar(data, size, coded.data(), escapeCharCompare, escapeCharSubstitute,
                                      kEscape, GEN_UTIL_ESC_TABLE_LENGTH);
    const uint32_t reserved =
        GEN_UTIL_CountNumMatchValue(data, size, escapeCharCompare, GEN_UTIL_ESC_TABLE_LENGTH);
    // A reserved byte costs one extra byte: 1B 41 encodes to 1B FD 41, so 3 = 2 + 1.
    require(codedSize == size + reserved);

    // Exactly sized, so a decoder writing past its source length shows.
    std::vector<uint8_t> plain(codedSize);
    const uint32_t plainSize =
        GEN_UTIL_DeCodeBufWithEscChar(coded.data(), codedSize, plain.data(), escapeCharCompare,
                                      escapeCharSubstitute, kEscape, GEN_UTIL_ESC_TABLE_LENGTH);
    require(plainSize == size && std::memcmp(plain.data(), data, size) == 0);

    // Arbitrary input as coded text: never more bytes out than in.
    std::vector<uint8_t> anyPlain(size);
    // With the first input byte as the escape, inputs of two bytes or more take the unescaping
    // branch at once. Reading data[0] relies on the entry point's refusal of empty input.
    require(GEN_UTIL_DeCodeBufWithEscChar(data, size, anyPlain.data(), escapeCharCompare,
                                          escapeCharSubstitute, data[0], GEN_UTIL_ESC_TABLE_LENGTH) <= size);
}

void checkHexRoundTrip(const uint8_t *data, uint32_t size) {
    // 127 bytes give 254 characters, the largest even count that fits the 8-bit argument of the
    // reverse conversion.
    const uint8_t count = static_cast<uint8_t>(size < 127 ? size : 127); // the text count is 8-bit
    std::vector<char> text(2 * count);
    require(GEN_UTIL_ConvertBinStrToHexDecStr(data, text.data(), count) == text.data() + text.size());
    std::vector<uint8_t> back(count);
    require(GEN_UTIL_ConvertHexDecStrToBinStr(text.data(), back.data(), static_cast<uint8_t>(2 * count)) ==
            back.data() + count);
    // The writer puts the low nibble first and the reader takes the first character as the high
    // one: 1B becomes "B1", reads back as B1 and is swapped to 1B.
    GEN_UTIL_SwapNibbleForBinStr(back.data(), count);
    require(std::memcmp(back.data(), data, count) == 0);
}

void checkCheckValues(const uint8_t *data, uint32_t size) {
    const uint16_t onePass = GEN_UTIL_CalChecksum(data, size);
    require((onePass >> 8) != 0 && (onePass & 0xFF) != 0);

    std::vector<uint8_t> framed(data, data + size);
    framed.resize(size + 2);
    GEN_UTIL_Convert16bitToBigEndian(onePass, framed.data() + size);
    require(GEN_UTIL_VerifyBufferChecksum(framed.data(), size + 2) == 1);

    // The split runs from 0 to size, so either part may be empty and the streamed result must
    // still equal the one-pass value.
    const uint32_t split = data[0] % (size + 1);
    // The streaming sums outlive a call, so without START the previous input's sums would leak
    // into this one.
    GEN_UTIL_BigBufCalChecksum(nullptr, 0, GEN_UTIL_CHECKSUM_START);
    GEN_UTIL_BigBufCalChecksum(data, split, GEN_UTIL_CHECKSUM_ADD);
    GEN_UTIL_BigBufCalChecksum(data + split, size - split, GEN_UTIL_CHECKSUM_ADD);
    require(GEN_UTIL_BigBufCalChecksum(nullptr, 0, GEN_UTIL_CHECKSUM_FINISH) == onePass);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > 0x10000) {
        return 0;
    }
    const uint32_t length = static_cast<uint32_t>(size);
    checkEscapeRoundTrip(data, length);
    checkHexRoundTrip(data, length);
    checkCheckValues(data, length);
    return 0;
}
