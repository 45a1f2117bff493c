// The station's key and the chain's rule, as any chained and signed trail
// uses them: the key made once for the station's user alone, signatures
// that hold only for their key, hash and context, the registered keys'
// file, and what a linked line names as its previous.
#include "TestWorkDir.h"

#include "platform/files.h"
#include "records/RecordChain.h"
#include "records/RecordFormat.h"
#include "records/RecordSigning.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(RecordSigningTest, KeyIsMadeOnceForTheStationsUserAlone) {
    TestWorkDir dir;
    RecordStationKey key, again;
    std::string why;
    ASSERT_EQ(RecordSigning_StationKey(key, why), 2) << why;
    EXPECT_EQ(FileIsPrivate(RECORD_STATION_KEY_FILE_NAME), 1);
    ASSERT_EQ(RecordSigning_StationKey(again, why), 1) << why;
    EXPECT_EQ(again.publicHex, key.publicHex);
    EXPECT_TRUE(RecordSigning_IsPublicKey(key.publicHex));
    EXPECT_EQ(RecordSigning_Fingerprint(key.publicHex).size(), 39u) << "8 groups of 4 digits";

    // A damaged key file is not replaced behind the operator's back.
    const std::string kept = dir.read(RECORD_STATION_KEY_FILE_NAME);
    std::string damaged = kept;
    damaged[damaged.find("public ") + 7] ^= 1;
    fs::remove(dir.file(RECORD_STATION_KEY_FILE_NAME));
    ASSERT_EQ(CreatePrivateFile(RECORD_STATION_KEY_FILE_NAME, damaged.data(),
                                static_cast<long long>(damaged.size())),
              1);
    EXPECT_EQ(RecordSigning_StationKey(again, why), -1);
    EXPECT_NE(why.find("is not a station key of this program"), std::string::npos) << why;
    EXPECT_EQ(dir.read(RECORD_STATION_KEY_FILE_NAME), damaged);
    if (!kWindows) {
        // One that others may read signs nothing.
        fs::remove(dir.file(RECORD_STATION_KEY_FILE_NAME));
        dir.write(RECORD_STATION_KEY_FILE_NAME, kept);
        fs::permissions(dir.file(RECORD_STATION_KEY_FILE_NAME),
                        fs::perms::owner_read | fs::perms::group_read);
        EXPECT_EQ(RecordSigning_StationKey(again, why), -1);
        EXPECT_NE(why.find("may be read by other users"), std::string::npos) << why;
    }
}

TEST(RecordSigningTest, SignatureHoldsOnlyForItsKeyHashAndContext) {
    TestWorkDir dir;
    RecordStationKey key;
    std::string why;
    ASSERT_GT(RecordSigning_StationKey(key, why), 0) << why;
    const std::string hash = RecordChain_Hash("row,", 4);
    const std::string signature = RecordSigning_Sign(key, RECORD_SIGNING_ROW, hash);
    ASSERT_EQ(signature.size(), RECORD_SIGNATURE_DIGITS);
    EXPECT_TRUE(RecordSigning_Verify(key.publicHex, RECORD_SIGNING_ROW, hash, signature));
    EXPECT_FALSE(RecordSigning_Verify(key.publicHex, RECORD_SIGNING_JOURNAL, hash, signature))
        << "other context";
    EXPECT_FALSE(
        RecordSigning_Verify(key.publicHex, RECORD_SIGNING_ROW, RecordChain_Hash("row;", 4), signature));
    std::string other = key.publicHex;
    other[0] = other[0] == 'a' ? 'b' : 'a';
    EXPECT_FALSE(RecordSigning_Verify(other, RECORD_SIGNING_ROW, hash, signature));
    std::string upper = signature;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(RecordSigning_Verify(key.publicHex, RECORD_SIGNING_ROW, hash, upper))
        << "only the written form";

    // The registered keys: the export's line reads back; a bad line names itself.
    std::map<std::string, std::string> keys;
    dir.write("keys.txt", "# quality office\r\n" + RecordSigning_KeyLine(key, "line 3 station") + "\r\n\r\n");
    ASSERT_EQ(RecordSigning_ReadKeys(dir.file("keys.txt").c_str(), keys, why), 1) << why;
    EXPECT_EQ(keys, (std::map<std::string, std::string>{{key.publicHex, "line 3 station"}}));
    dir.write("keys.txt", RecordSigning_KeyLine(key, "") + "\nssh-ed25519 AAAA\n");
    EXPECT_EQ(RecordSigning_ReadKeys(dir.file("keys.txt").c_str(), keys, why), -1);
    EXPECT_NE(why.find("line 2: not a registered key"), std::string::npos) << why;
}

// What a linked line names: the bytes in front of the first, the last
// line's hash itself, or that hash with the bytes passed since.
TEST(RecordChainTest, LinkedLineNamesWhatLiesInFrontOfIt) {
    RecordChain chain;
    EXPECT_EQ(RecordChain_Expected(chain), RecordChain_Hash("", 0));
    RecordChain_Pass(chain, "header\r\n", 8);
    RecordChain_Pass(chain, "old row\r\n", 9);
    EXPECT_EQ(RecordChain_Expected(chain), RecordChain_Hash("header\r\nold row\r\n", 17));
    const std::string first = RecordChain_Hash("a,", 2);
    RecordChain_Linked(chain, first);
    EXPECT_EQ(RecordChain_Expected(chain), first);
    RecordChain_Pass(chain, "header 2\r\n", 10);
    const std::string covered = first + "header 2\r\n";
    EXPECT_EQ(RecordChain_Expected(chain), RecordChain_Hash(covered.data(), covered.size()));
    EXPECT_FALSE(RecordChain_IsHash(std::string(64, 'A')));
    EXPECT_TRUE(RecordChain_IsHash(first));
}

// The record is read a piece at a time: fed whole or byte by byte, a
// record splits into the same lines, fields and field places (quotes,
// doubled quotes, line breaks inside quotes, a CR without LF, a last line
// without its end that ends in a comma).
TEST(RecordFormatTest, SplitsTheSameInPiecesOfAnySize) {
    const std::string bytes = "Date and time,Procedure\r\n"
                              "a,\"b,\"\"c\"\"\r\nd\",e\r\n"
                              "\r\n"
                              "x\ry,\"\",z\n"
                              "last,";
    const auto split = [&](size_t piece) {
        std::vector<CalibrationRecordLine> lines;
        CalibrationRecordSplitter splitter;
        const auto take = [&](const CalibrationRecordLine &line) { lines.push_back(line); };
        for (size_t at = 0; at < bytes.size(); at += piece)
            splitter.Feed(bytes.data() + at, std::min(piece, bytes.size() - at), take);
        splitter.Feed(nullptr, 0, take);
        return lines;
    };
    const std::vector<CalibrationRecordLine> whole = split(bytes.size()), bytewise = split(1);
    ASSERT_EQ(whole.size(), 5u);
    ASSERT_EQ(bytewise.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(bytewise[i].raw, whole[i].raw) << i;
        EXPECT_EQ(bytewise[i].fields, whole[i].fields) << i;
        EXPECT_EQ(bytewise[i].fieldAt, whole[i].fieldAt) << i;
        EXPECT_EQ(bytewise[i].fieldAt.size(), whole[i].fields.size()) << i;
    }
    EXPECT_EQ(whole[1].fields, (std::vector<std::string>{"a", "b,\"c\"\r\nd", "e"}));
    EXPECT_EQ(whole[1].fieldAt, (std::vector<size_t>{0, 2, 15}));
    EXPECT_TRUE(whole[2].Blank());
    EXPECT_EQ(whole[3].fields, (std::vector<std::string>{"x\ry", "", "z"}));
    EXPECT_EQ(whole[4].fields, (std::vector<std::string>{"last", ""}));
    EXPECT_EQ(whole[4].contentEnd, whole[4].raw.size());

    // A line longer than any row comes in pieces, none of them split into fields.
    const std::string overlong = std::string(CALIBRATION_RECORD_MAX_LINE + 10, ',') + "\nnext\n";
    std::vector<CalibrationRecordLine> lines;
    CalibrationRecordSplitter splitter;
    splitter.Feed(overlong.data(), overlong.size(),
                  [&](const CalibrationRecordLine &line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].overlong && !lines[0].last && lines[0].fields.empty());
    EXPECT_TRUE(lines[1].overlong && lines[1].last);
    EXPECT_EQ(lines[0].raw.size() + lines[1].raw.size(), CALIBRATION_RECORD_MAX_LINE + 11);
    EXPECT_EQ(lines[2].fields, std::vector<std::string>{"next"});
}

} // namespace
