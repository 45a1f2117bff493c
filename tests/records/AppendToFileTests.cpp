// The file operations under the record and the certificate: the append,
// whole or not at all with earlier bytes untouched, and the creation of a new
// file that never replaces one, also when the disk fills up or the directory
// may not be written.
#include "platform/files.h"

#include "TestWorkDir.h"
#include "Unprivileged.h"
#ifdef QMG2_CALL_SHIM
#include "CallShim.h"
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::string row = "2024-05-02T14:03:27+02:00,blank,done\r\n";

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

    dir.write("empty.csv", "");
    ASSERT_EQ(Append(dir.file("empty.csv"), row), 1);
    EXPECT_EQ(dir.read("empty.csv"), "H\r\n" + row);

    ASSERT_EQ(Append(dir.file("bare.csv"), row, nullptr), 1);
    EXPECT_EQ(dir.read("bare.csv"), row);
}

TEST_F(AppendToFileTest, ShortWriteLeavesTheOldContentWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no per-process file size limit (RLIMIT_FSIZE) that makes a write fall short";
#else
    const std::string old = "H\r\nold row\r\n";
    dir.write("record.csv", old);
    const auto appendLongRow = [](const char *p) {
        const std::string longRow(200, 'x');
        return AppendToFile(p, longRow.data(), static_cast<long long>(longRow.size()), "H\r\n");
    };
    const auto failsIn = [&](const std::string &file) {
        return [&appendLongRow, file] { return appendLongRow(file.c_str()) == -1 ? 0 : 1; };
    };
    EXPECT_EQ(RunWithFileSizeLimit(static_cast<long long>(old.size()) + 20, failsIn(path)), 0);
    EXPECT_EQ(dir.read("record.csv"), old);

    // A file that the failed append created is gone again.
    EXPECT_EQ(RunWithFileSizeLimit(20, failsIn(dir.file("new.csv"))), 0);
    EXPECT_FALSE(fs::exists(dir.file("new.csv")));

#ifdef QMG2_CALL_SHIM
    // Another writer (one that took no lock) appends right after the write
    // that fell short: the cut-back would take its row with it, so nothing
    // is cut back, and the append still fails.
    const std::string theirs = "their row\r\n";
    callshim::Watch(dir.path());
    callshim::AtNext(
        "write", "record.csv",
        [&](const std::string &) {
            std::FILE *other = std::fopen(path.c_str(), "ab");
            ASSERT_NE(other, nullptr);
            std::fputs(theirs.c_str(), other);
            std::fclose(other);
        },
        10);
    EXPECT_EQ(Append(path, row), -1);
    EXPECT_EQ(callshim::StepsRun(), 1);
    callshim::Stop();
    EXPECT_EQ(dir.read("record.csv"), old + row.substr(0, 10) + theirs);
#endif
#endif
}

TEST_F(AppendToFileTest, RefusesWhatIsNoRegularFileOrNotWritable) {
    fs::create_directory(dir.file("folder"));
    EXPECT_EQ(Append(dir.file("folder"), row), -1);
#ifndef _WIN32 // Windows file systems have no FIFOs
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0666), 0);
    EXPECT_EQ(Append(dir.file("fifo"), row), -1); // and does not hang on it
#endif
    EXPECT_EQ(Append(dir.file("missing/record.csv"), row), -1);
    EXPECT_EQ(AppendToFile(path.c_str(), nullptr, 1, nullptr), -1);
    EXPECT_FALSE(fs::exists(path));

    // A directory that its user may not write: nothing appears in it; a
    // read-only file keeps its content.
    fs::create_directory(dir.file("locked"));
    dir.write("locked/kept.csv", "kept\r\n");
    fs::permissions(dir.file("locked/kept.csv"), fs::perms::all, fs::perm_options::remove);
    fs::permissions(dir.file("locked/kept.csv"), fs::perms::owner_read | fs::perms::others_read);
#ifdef _WIN32
    // The read-only attribute (a directory cannot be locked so, see
    // kNoReadOnlyDirectories).
    EXPECT_EQ(Append(dir.file("locked/kept.csv"), row), -1);
    fs::permissions(dir.file("locked/kept.csv"), fs::perms::owner_write, fs::perm_options::add);
#else
    fs::permissions(dir.file("locked"),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    const std::string locked = dir.file("locked");
    EXPECT_EQ(RunUnprivileged([&locked] {
                  return (Append(locked + "/record.csv", row) == -1 ? 0 : 1) |
                         (Append(locked + "/kept.csv", row) == -1 ? 0 : 2);
              }),
              0);
    EXPECT_FALSE(fs::exists(dir.file("locked/record.csv")));
#endif
    EXPECT_EQ(dir.read("locked/kept.csv"), "kept\r\n");
}

int Create(const std::string &path, const std::string &bytes) {
    return CreateNewFile(path.c_str(), bytes.data(), static_cast<long long>(bytes.size()));
}

std::set<std::string> Names(const std::string &directory) {
    std::vector<std::string> names;
    EXPECT_EQ(ListDirectoryNames(directory.c_str(), names), 1);
    return {names.begin(), names.end()};
}

TEST_F(AppendToFileTest, NewFileNeverReplacesAnyEntry) {
    const std::string page(5000, 'p');
    ASSERT_EQ(Create(dir.file("a.pdf"), page), 1);
    EXPECT_EQ(dir.read("a.pdf"), page);
    EXPECT_EQ(Create(dir.file("a.pdf"), "other"), 0);
    EXPECT_EQ(dir.read("a.pdf"), page);

    // Whatever holds the name keeps it: a directory, a link that leads nowhere.
    fs::create_directory(dir.file("folder.pdf"));
    EXPECT_EQ(Create(dir.file("folder.pdf"), page), 0);
    std::set<std::string> expected = {"a.pdf", "folder.pdf"};
#ifndef _WIN32 // links there need a privilege that a test does not have
    fs::create_symlink(dir.file("nowhere"), dir.file("link.pdf"));
    EXPECT_EQ(Create(dir.file("link.pdf"), page), 0);
    EXPECT_FALSE(fs::exists(dir.file("nowhere")));
    expected.insert("link.pdf");
#endif

#ifdef QMG2_CALL_SHIM
    // Also an entry that another writer makes after the look at the name,
    // in the gap right before the new file would take it.
    callshim::Watch(dir.path());
    callshim::AtNext("name", "late.pdf", [&](const std::string &) { dir.write("late.pdf", "theirs"); });
    EXPECT_EQ(Create(dir.file("late.pdf"), page), 0);
    EXPECT_EQ(callshim::StepsRun(), 1);
    callshim::Stop();
    EXPECT_EQ(dir.read("late.pdf"), "theirs");
    expected.insert("late.pdf");
#endif

    EXPECT_EQ(Create(dir.file("missing/a.pdf"), page), -1);
    EXPECT_EQ(CreateNewFile(dir.file("b.pdf").c_str(), nullptr, 1), -1);
    EXPECT_EQ(Names(dir.path()), expected) << "no temporary file left";
    std::vector<std::string> names = {"stale"};
    EXPECT_EQ(ListDirectoryNames(dir.file("missing").c_str(), names), -1);
    EXPECT_TRUE(names.empty());
}

TEST_F(AppendToFileTest, NewFileOnAFullDiskOrAnUnwritableDirectoryLeavesNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no per-process file size limit (RLIMIT_FSIZE), and "
                 << kNoReadOnlyDirectories;
#else
    const auto createPage = [](const char *p) {
        const std::string page(500, 'p');
        return CreateNewFile(p, page.data(), static_cast<long long>(page.size()));
    };
    const std::string full = dir.file("full.pdf");
    EXPECT_EQ(RunWithFileSizeLimit(100, [&] { return createPage(full.c_str()) == -1 ? 0 : 1; }), 0);
    EXPECT_TRUE(Names(dir.path()).empty());

    fs::create_directory(dir.file("locked"));
    fs::permissions(dir.file("locked"),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    const std::string locked = dir.file("locked");
    EXPECT_EQ(RunUnprivileged([&locked] { return Create(locked + "/a.pdf", "page") == -1 ? 0 : 1; }), 0);
    EXPECT_TRUE(Names(locked).empty());
#endif
}

// A location with letters outside any ANSI code page (paths are UTF-8).
TEST_F(AppendToFileTest, DirectoryWithNonAsciiLetters) {
    const std::string location = dir.file("Zertifikate Größe Ωμ 証明書");
    ASSERT_TRUE(fs::create_directory(TestWorkDir::Path(location)));
    ASSERT_EQ(Append(location + "/record.csv", row), 1);
    ASSERT_EQ(Append(location + "/record.csv", row), 1);
    EXPECT_EQ(dir.read("Zertifikate Größe Ωμ 証明書/record.csv"), "H\r\n" + row + row);
    EXPECT_EQ(std::distance(fs::directory_iterator(TestWorkDir::Path(location)), fs::directory_iterator()),
              1);
}

} // namespace
