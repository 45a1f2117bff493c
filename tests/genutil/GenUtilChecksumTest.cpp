// Check values, the streaming checksum and byte order.
#include "genutil/GenUtil.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string &text) {
    return Bytes(text.begin(), text.end());
}

struct CheckValueCase {
    Bytes data;
    uint16_t expected;
};

// The values fit two running sums modulo 255 with a pair of check bytes that brings both back to
// zero. For "abc" the sums end at 39 and 76; the high check byte is 255 - (39 + 76) = 140 = 0x8C,
// the low one 255 - (39 + 140) = 76 = 0x4C. Since 0xFF counts as 0 modulo 255, no data, a single
// 00 and three FF bytes share 0xFFFF, so the value cannot tell them apart.
TEST(GenUtilChecksum, CheckValuesOfReferenceInputs) {
    const CheckValueCase cases[] = {
        {{}, 0xFFFF},
        {{0x00}, 0xFFFF},
        {{0xFF, 0xFF, 0xFF}, 0xFFFF},
        {bytesOf("abc"), 0x8C4C},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GEN_UTIL_CalChecksum(c.data.data(), static_cast<uint32_t>(c.data.size())), c.expected)
            << "length " << c.data.size();
        EXPECT_EQ(GEN_UTIL_VerifyChecksum(c.data.data(), static_cast<uint32_t>(c.data.size()), c.expected),
                  1);
        EXPECT_EQ(GEN_UTIL_VerifyChecksum(c.data.data(), static_cast<uint32_t>(c.data.size()),
                                          static_cast<uint16_t>(c.expected ^ 0x0100)),
                  -1);
    }
}

TEST(GenUtilChecksum, BufferWithCheckBytesVerifiesAndAnyChangedByteFails) {
    const Bytes buffer = {'a', 'b', 'c', 0x8C, 0x4C};
    EXPECT_EQ(GEN_UTIL_VerifyBufferChecksum(buffer.data(), 5), 1);
    // A change of one is a nonzero difference modulo 255, so it shows in data and check bytes
    // alike. Swapping 00 for FF would not do here, as both count as zero.
    for (size_t i = 0; i < buffer.size(); ++i) {
        Bytes changed = buffer;
        changed[i] ^= 0x01;
        EXPECT_EQ(GEN_UTIL_VerifyBufferChecksum(changed.data(), 5), -1) << "byte " << i;
    }
}

// Besides 1 for verified and -1 for a mismatch there is 0, for a null pointer or a buffer with no
// data in front of its two check bytes. A caller testing only for nonzero would take -1 as
// success.
TEST(GenUtilChecksum, BufferOfTwoBytesOrLessOrNullIsNotVerified) {
    // FF FF is the check value of no data: verifying it would succeed.
    const Bytes checkOfNothing = {0xFF, 0xFF};
    for (uint32_t length : {0u, 1u, 2u}) {
        EXPECT_EQ(GEN_UTIL_VerifyBufferChecksum(checkOfNothing.data(), length), 0) << "length " << length;
    }
    EXPECT_EQ(GEN_UTIL_VerifyBufferChecksum(nullptr, 5), 0);
}

// The running sums live outside this object and last from one call to the next. googletest builds
// a fresh fixture for each test but cannot reset them, so SetUp issues the start operation;
// without it a test would carry on from the sums of the one before.
class GenUtilStreamingChecksum : public ::testing::Test {
  protected:
    void SetUp() override { GEN_UTIL_BigBufCalChecksum(nullptr, 0, GEN_UTIL_CHECKSUM_START); }
    uint16_t add(const Bytes &piece) {
        return GEN_UTIL_BigBufCalChecksum(piece.data(), static_cast<uint32_t>(piece.size()),
                                          GEN_UTIL_CHECKSUM_ADD);
    }
    uint16_t finish() { return GEN_UTIL_BigBufCalChecksum(nullptr, 0, GEN_UTIL_CHECKSUM_FINISH); }

    // Members are initialised in declaration order, so data has to stay above onePass, which reads
    // it.
    const Bytes data = bytesOf("Quillmere 1.40");
    const uint16_t onePass = GEN_UTIL_CalChecksum(data.data(), static_cast<uint32_t>(data.size()));
};

TEST_F(GenUtilStreamingChecksum, PiecesGiveTheOnePassValue) {
    EXPECT_EQ(add(Bytes(data.begin(), data.begin() + 1)), 0);
    EXPECT_EQ(add(Bytes(data.begin() + 1, data.end())), 0);
    EXPECT_EQ(finish(), onePass);
}

// Finish puts c1 in place of the second sum; c1 equals it modulo 255, so
// neither a repeated finish nor further data sees a difference.
TEST_F(GenUtilStreamingChecksum, FinishLeavesTheSumsEquivalent) {
    // Finishing after "Quill" must not keep the other nine bytes from completing the one-pass
    // value, so a caller may read an interim check value.
    const Bytes head(data.begin(), data.begin() + 5);
    const Bytes tail(data.begin() + 5, data.end());
    add(head);
    EXPECT_EQ(finish(), GEN_UTIL_CalChecksum(head.data(), 5));
    EXPECT_EQ(finish(), GEN_UTIL_CalChecksum(head.data(), 5));
    add(tail);
    EXPECT_EQ(finish(), onePass);
}

TEST_F(GenUtilStreamingChecksum, StartBeginsANewCheckValue) {
    add(data);
    finish();
    // Finish does not clear the sums, so a second run needs its own start; otherwise the data
    // would be summed on top of the first pass.
    SetUp();
    add(data);
    EXPECT_EQ(finish(), onePass);
}

TEST_F(GenUtilStreamingChecksum, UnknownOperationChangesNothing) {
    const Bytes other = bytesOf("zz");
    add(data);
    for (uint8_t operation : {0, 4, 255}) {
        EXPECT_EQ(GEN_UTIL_BigBufCalChecksum(other.data(), 2, operation), 0);
    }
    EXPECT_EQ(finish(), onePass);
}

TEST_F(GenUtilStreamingChecksum, VerifyComparesEachOperationsResult) {
    // Start and add return 0, so only 0 matches them (and the mismatch is 0, not -1).
    EXPECT_EQ(GEN_UTIL_BigBufVerifyChecksum(nullptr, 0, GEN_UTIL_CHECKSUM_START, 0), 1);
    // Verify carries out the operation as well as comparing: this call adds the data although it
    // answers 0, and the finish below matches because of it.
    EXPECT_EQ(GEN_UTIL_BigBufVerifyChecksum(data.data(), static_cast<uint32_t>(data.size()),
                                            GEN_UTIL_CHECKSUM_ADD, onePass),
              0);
    EXPECT_EQ(GEN_UTIL_BigBufVerifyChecksum(nullptr, 0, GEN_UTIL_CHECKSUM_FINISH, onePass), 1);

    SetUp();
    add(data);
    EXPECT_EQ(GEN_UTIL_BigBufVerifyChecksum(nullptr, 0, GEN_UTIL_CHECKSUM_FINISH, onePass ^ 1), 0);
}

TEST(GenUtilByteOrder, ReadsBigEndianNumbersOfOneToFourBytes) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    // The index is the byte count: 3 reads 12 34 56 as 0x123456. Counts 0 and 5 lie outside the
    // range and give 0, which a caller cannot tell from a genuine zero.
    const int32_t longByCount[] = {0, 0x12, 0x1234, 0x123456, 0x12345678, 0};
    for (uint8_t count = 0; count <= 5; ++count) {
        EXPECT_EQ(GEN_UTIL_ConvertToLongFromPointer(bytes, count), longByCount[count]) << "count " << +count;
    }
    // Four bytes reach the sign bit, so all ones read as -1; three bytes are not sign-extended and
    // give 16777215.
    const uint8_t allOnes[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(GEN_UTIL_ConvertToLongFromPointer(allOnes, 4), -1);
    EXPECT_EQ(GEN_UTIL_ConvertToLongFromPointer(allOnes, 3), 0xFFFFFF);

    const uint8_t pair[] = {0xAB, 0xCD};
    EXPECT_EQ(GEN_UTIL_ConvertToShortFromPointer(pair, 1), 0x00AB);
    EXPECT_EQ(GEN_UTIL_ConvertToShortFromPointer(pair, 2), 0xABCD);
    EXPECT_EQ(GEN_UTIL_ConvertToShortFromPointer(pair, 0), 0);
    EXPECT_EQ(GEN_UTIL_ConvertToShortFromPointer(pair, 3), 0);
}

TEST(GenUtilByteOrder, BothNamedOrdersWriteMostSignificantFirst) {
    using Writer32 = void (*)(uint32_t, uint8_t *);
    using Writer16 = void (*)(uint16_t, uint8_t *);
    for (Writer32 write :
         {Writer32{GEN_UTIL_Convert32bitToBigEndian}, Writer32{GEN_UTIL_Convert32bitToSmallEndian}}) {
        uint8_t out[4] = {};
        write(0x12345678, out);
        EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x12, 0x34, 0x56, 0x78}));
    }
    for (Writer16 write :
         {Writer16{GEN_UTIL_Convert16bitToBigEndian}, Writer16{GEN_UTIL_Convert16bitToSmallEndian}}) {
        uint8_t out[2] = {};
        write(0xABCD, out);
        EXPECT_EQ(Bytes(out, out + 2), (Bytes{0xAB, 0xCD}));
    }
}

TEST(GenUtilByteOrder, ReportsTheHostOrder) {
    EXPECT_EQ(GEN_UTIL_SystemUsedLittleEndian(), std::endian::native == std::endian::little ? 1 : 0);
}

} // namespace

// The published test vectors, and a message whose padding takes a second block.
TEST(GenUtilChecksum, Sha256OfTheStandardsVectors) {
    // SHA-256 works on blocks of 64 bytes, and padding adds at least a 0x80 byte and an eight-byte
    // length. The third message has 56 bytes, and 56 + 1 + 8 = 65 needs a second block; the
    // million bytes fill exactly 15625 blocks, so their padding takes a block of its own.
    const struct {
        std::string message;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &c : cases) {
        char hex[65];
        GEN_UTIL_Sha256Hex(c.message.data(), c.message.size(), hex);
        EXPECT_STREQ(hex, c.digest) << c.message.size() << " bytes";
    }
}
