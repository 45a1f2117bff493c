// The append under the record: whole or not at all, earlier bytes untouched,
// also when the disk fills up or the directory may not be written.
#include "platform/files.h"

#include "TestWorkDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string row = "2024-05-02T14:03:27+02:00,blank,done\r\n";

// Returns AppendToFile's own result, which these tests expect to be 1 for a completed append and
// -1 for a refused or failed one. The size comes from the string, so no terminator is counted.
int Append(const std::string &path, const std::string &bytes, const char *header = "H\r\n") {
    return AppendToFile(path.c_str(), bytes.data(), static_cast<long long>(bytes.size()), header);
}

class AppendToFileTest : public ::testing::Test {
  protected:
    TestWorkDir dir;
    std::string path = dir.file("record.csv");
};

TEST_F(AppendToFileTest, HeaderOnlyIntoANewOrEmptyFile) {
    ASSERT_EQ(Append(path, row), 1);
    ASSERT_EQ(Append(path, row), 1);
    EXPECT_EQ(dir.read("record.csv"), "H\r\n" + row + row);

    // An existing file of zero bytes gets the header too, so existence alone does not decide it. A
    // null header, as for bare.csv below, leaves the row on its own.
    dir.write("empty.csv", "");
    ASSERT_EQ(Append(dir.file("empty.csv"), row), 1);
    EXPECT_EQ(dir.read("empty.csv"), "H\r\n" + row);

    ASSERT_EQ(Append(dir.file("bare.csv"), row, nullptr), 1);
    EXPECT_EQ(dir.read("bare.csv"), row);
}

TEST_F(AppendToFileTest, ShortWriteLeavesTheOldContentWhole) {
    const std::string old = "H\r\nold row\r\n";
    dir.write("record.csv", old);
    const auto appendLongRow = [](const char *p) {
        const std::string longRow(200, 'x');
        return AppendToFile(p, longRow.data(), static_cast<long long>(longRow.size()), "H\r\n");
    };
    // Turns the expected failure into result 0, which the limited run hands back. The path is
    // captured by value because the returned lambda outlives the parameter.
    const auto failsIn = [&](const std::string &file) {
        return [&appendLongRow, file] { return appendLongRow(file.c_str()) == -1 ? 0 : 1; };
    };
    // The old content is 12 bytes, so the limit is 32: 20 of the 200 new bytes would fit. The
    // append therefore fails partway, and those that fitted must not remain.
    EXPECT_EQ(RunWithFileSizeLimit(static_cast<long long>(old.size()) + 20, failsIn(path)), 0);
    EXPECT_EQ(dir.read("record.csv"), old);

    // A file that the failed append created is gone again.
    EXPECT_EQ(RunWithFileSizeLimit(20, failsIn(dir.file("new.csv"))), 0);
    EXPECT_FALSE(fs::exists(dir.file("new.csv")));
}

TEST_F(AppendToFileTest, RefusesWhatIsNoRegularFileOrNotWritable) {
    fs::create_directory(dir.file("folder"));
    EXPECT_EQ(Append(dir.file("folder"), row), -1);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0666), 0);
    EXPECT_EQ(Append(dir.file("fifo"), row), -1); // and does not hang on it
    EXPECT_EQ(Append(dir.file("missing/record.csv"), row), -1);
    // Null bytes with a length of 1 are refused before the file is created, as the next check
    // shows.
    EXPECT_EQ(AppendToFile(path.c_str(), nullptr, 1, nullptr), -1);
    EXPECT_FALSE(fs::exists(path));

    // A directory that its user may not write: nothing appears in it; a
    // read-only file keeps its content.
    fs::create_directory(dir.file("locked"));
    dir.write("locked/kept.csv", "kept\r\n");
    fs::permissions(dir.file("locked/kept.csv"), fs::perms::all, fs::perm_options::remove);
    fs::permissions(dir.file("locked/kept.csv"), fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(dir.file("locked"),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // The other user needs search permission here to reach the locked directory; without it both
    // appends would fail for the wrong reason.
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    const std::string locked = dir.file("locked");
    EXPECT_EQ(RunUnprivileged([&locked] {
                  // Each append that is not refused sets its own bit: 1 for the new file, 2 for
                  // the read-only one, 3 for both.
                  return (Append(locked + "/record.csv", row) == -1 ? 0 : 1) |
                         (Append(locked + "/kept.csv", row) == -1 ? 0 : 2);
              }),
              0);
    EXPECT_FALSE(fs::exists(dir.file("locked/record.csv")));
    EXPECT_EQ(dir.read("locked/kept.csv"), "kept\r\n");
}

} // namespace
