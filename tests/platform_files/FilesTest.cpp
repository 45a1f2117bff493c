// The file layer under the settings module: binary files, and a write that
// replaces a file in one step.

#include "platform/files.h"

#include "TestWorkDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
  protected:
    TestWorkDir dir;

    // Lists the bare names of the folder's direct entries, subfolders included. The iterator gives
    // no fixed order, which is enough here because the lists compared against hold a single name.
    // An exact comparison also catches a temporary file left behind by a write.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

// A symbolic link, or a skip where the file system has none (Wine's
// emulated Windows file system, FAT).
#define CREATE_SYMLINK_OR_SKIP(to, link)                                                                     \
    do {                                                                                                     \
        std::error_code ec;                                                                                  \
        fs::create_symlink(to, link, ec);                                                                    \
        if (ec)                                                                                              \
            GTEST_SKIP() << "the file system here has no symbolic links: " << ec.message();                  \
    } while (0)

// Writes `content` through a write handle; the close's result.
int Replace(const std::string &path, const std::string &content) {
    // The codes -2 and -3 stay apart from the -1 of a failed close, so a failing expectation shows
    // which step went wrong.
    int handle = CVI_OpenFile(path.c_str(), VAL_WRITE_TRUNCATE);
    if (handle < 0)
        return -2;
    if (CVI_WriteFile(handle, content.data(), static_cast<long long>(content.size())) !=
        static_cast<long long>(content.size()))
        return -3;
    // The new content takes the file's place only in this call, so its result decides whether the
    // replacement happened.
    return CVI_CloseFile(handle);
}

TEST_F(Files, WorkingDirectoryAndSeparator) {
    // Starts non-empty, so a GetDir that appended instead of assigning would fail the comparison.
    std::string current = "x";
    EXPECT_EQ(0, GetDir(current));
    EXPECT_EQ(fs::current_path(), TestWorkDir::Path(current));
    EXPECT_EQ(kWindows ? '\\' : '/', PathSeparator());

    // The root without its separator: "" here, the drive ("C:") on Windows.
    fs::current_path("/");
    // `current` still holds the earlier path here. Where the root has no name the expected result
    // is "", so this also proves that old text is cleared.
    EXPECT_EQ(0, GetDir(current));
    EXPECT_EQ(fs::current_path().root_name().string(), current);
}

// A folder and a name joined with one separator, whatever the folder ends
// in; a path that does not fit is refused, not cut.
TEST_F(Files, PathInJoinsWithOneSeparatorAndRefusesWhatDoesNotFit) {
    const std::string sep(1, PathSeparator());
    // Only the end of the folder decides. "records" gets the platform's separator, "records/"
    // keeps its own slash on Windows too, "records//" is not tidied, and an empty folder adds no
    // separator, which would otherwise turn "a.csv" into a path from the root.
    const struct {
        const char *folder;
        std::string path;
    } cases[] = {
        {"records", "records" + sep + "a.csv"},
        {"records/", "records/a.csv"},
        {kWindows ? "records\\" : "records//", kWindows ? "records\\a.csv" : "records//a.csv"},
        {"", "a.csv"},
    };
    for (const auto &c : cases) {
        // The "#" makes a call that returns 1 without writing fail the comparison below.
        char out[64] = "#";
        EXPECT_EQ(1, PathIn(out, sizeof out, c.folder, "a.csv")) << c.folder;
        EXPECT_EQ(c.path, out) << c.folder;
    }
    char small[13]; // "records" + separator + "a.csv" needs 14 with its NUL
    EXPECT_EQ(-1, PathIn(small, sizeof small, "records", "a.csv"));
    // 7 + 1 + 5 characters and the NUL make 14, the smallest buffer that works. With the refusal
    // at 13 above, this pins the limit from both sides.
    char exact[14];
    EXPECT_EQ(1, PathIn(exact, sizeof exact, "records", "a.csv"));
}

// Non-ASCII letters in the working directory (outside any ANSI code page on
// Windows) and in the file's name.
TEST_F(Files, NonAsciiWorkingDirectory) {
    const std::string name = "Prüfplatz Ωμ 試験";
    ASSERT_TRUE(fs::create_directory(TestWorkDir::Path(dir.file(name))));
    fs::current_path(TestWorkDir::Path(dir.file(name)));
    std::string current;
    ASSERT_EQ(0, GetDir(current));
    EXPECT_EQ(TestWorkDir::Path(dir.file(name)), TestWorkDir::Path(current));

    const std::string file = current + PathSeparator() + "Größe.txt";
    ASSERT_EQ(0, Replace(file, "abc"));
    long long size = -1;
    EXPECT_EQ(1, FileExists(file.c_str(), &size));
    EXPECT_EQ(3, size);
    EXPECT_EQ("abc", dir.read(name + "/Größe.txt"));
    // One byte more than is read, and zeroed: the read fills three bytes and the fourth stays as
    // the NUL that EXPECT_STREQ needs.
    char buffer[4] = {};
    const int handle = CVI_OpenFile(file.c_str(), VAL_READ_ONLY);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(3, CVI_ReadFile(handle, buffer, 3));
    EXPECT_EQ(0, CVI_CloseFile(handle));
    EXPECT_STREQ("abc", buffer);
}

TEST_F(Files, FileExistsOnlyForRegularFiles) {
    dir.write("seven", "1234567");
    dir.write("empty", "");
    fs::create_directory(dir.file("folder"));
    // -1 is no possible size, so the 0 reported for the empty file below cannot be confused with a
    // value that was never set.
    long long size = -1;
    EXPECT_EQ(1, FileExists(dir.file("seven").c_str(), &size));
    EXPECT_EQ(7, size);
    EXPECT_EQ(1, FileExists(dir.file("empty").c_str(), &size));
    EXPECT_EQ(0, size);
    // Set back to -1 so that the last check can show that none of the three calls answering 0
    // touched the size.
    size = -1;
    EXPECT_EQ(0, FileExists(dir.file("folder").c_str(), &size));
    EXPECT_EQ(0, FileExists(dir.file("missing").c_str(), &size));
    EXPECT_EQ(0, FileExists("", &size));
    EXPECT_EQ(-1, size);
}

// The size is that of the link's target, 7 bytes, not of the link. Opening is stricter:
// CVI_OpenFile refuses a symbolic link, so a 1 from FileExists does not promise that the same path
// can be opened.
TEST_F(Files, FileExistsFollowsLinks) {
    dir.write("seven", "1234567");
    CREATE_SYMLINK_OR_SKIP(dir.file("seven"), dir.file("link"));
    long long size = -1;
    EXPECT_EQ(1, FileExists(dir.file("link").c_str(), &size));
    EXPECT_EQ(7, size);
}

TEST_F(Files, BytesGoThroughUntranslated) {
    std::string all;
    // Every byte value once, NUL included, so neither a conversion nor a stop at the first NUL can
    // go unnoticed.
    for (int c = 0; c < 256; c++)
        all += static_cast<char>(c);
    // The sequences that text mode on Windows would alter: line ends in several forms, and 0x1A,
    // which it takes as the end of the file. The content is now 256 + 5 = 261 bytes.
    all += "\r\n\n\r\x1a";
    ASSERT_EQ(0, Replace(dir.file("bin"), all));
    EXPECT_EQ(all, dir.read("bin"));

    // Ten bytes more than the file holds. Asking for 271 must return 261: reaching the end gives a
    // short count, not a failure.
    std::string back(all.size() + 10, '\0');
    int handle = CVI_OpenFile(dir.file("bin").c_str(), VAL_READ_ONLY);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(static_cast<long long>(all.size()), CVI_ReadFile(handle, back.data(), all.size() + 10));
    EXPECT_EQ(0, CVI_CloseFile(handle));
    EXPECT_EQ(all, back.substr(0, all.size()));
}

TEST_F(Files, WriteReplacesTheFileOnlyWhenClosed) {
    dir.write("f", "old content");
    int handle = CVI_OpenFile(dir.file("f").c_str(), VAL_WRITE_TRUNCATE);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(3, CVI_WriteFile(handle, "new", 3));
    // The write has already reported its three bytes, yet a reader still sees the whole old file.
    // A program that stops before the close therefore loses only the new content.
    EXPECT_EQ("old content", dir.read("f"));
    EXPECT_EQ(0, CVI_CloseFile(handle));
    EXPECT_EQ("new", dir.read("f"));
    // Whatever held the new bytes before the close must be gone under any other name.
    EXPECT_EQ(std::vector<std::string>{"f"}, Names());
}

TEST_F(Files, ReplacedFileKeepsItsPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps no group or other permission bits: every writable file reads as 0666";
#endif
    dir.write("f", "old");
    // This is 0640, not the common default 0644, so a replacement that came with fresh default
    // permissions would show.
    fs::permissions(dir.file("f"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(0, Replace(dir.file("f"), "new"));
    EXPECT_EQ("new", dir.read("f"));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
              fs::status(dir.file("f")).permissions());
}

TEST_F(Files, CloseThatCannotReplaceKeepsNothingOfTheNewContent) {
    // Nothing is named "f" yet, so the open succeeds. The obstacle comes only afterwards, which
    // leaves the close as the step that must notice it.
    int handle = CVI_OpenFile(dir.file("f").c_str(), VAL_WRITE_TRUNCATE);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(3, CVI_WriteFile(handle, "new", 3));
    fs::create_directory(dir.file("f")); // something else took the file's place
    EXPECT_EQ(-1, CVI_CloseFile(handle));
    EXPECT_TRUE(fs::is_directory(dir.file("f")));
    // The one entry is the folder made above; the content that was written is removed, not left
    // under a temporary name.
    EXPECT_EQ(std::vector<std::string>{"f"}, Names());
}

TEST_F(Files, OpenFailures) {
    fs::create_directory(dir.file("folder"));
    EXPECT_EQ(-1, CVI_OpenFile(dir.file("missing").c_str(), VAL_READ_ONLY));
    EXPECT_EQ(-1, CVI_OpenFile(dir.file("folder").c_str(), VAL_WRITE_TRUNCATE));
    // Missing parent folders are not created on the way.
    EXPECT_EQ(-1, CVI_OpenFile(dir.file("no/such/dir").c_str(), VAL_WRITE_TRUNCATE));
    EXPECT_EQ(-1, CVI_OpenFile("", VAL_READ_ONLY));
    // An access mode of 0 is refused even for a name that could be written.
    EXPECT_EQ(-1, CVI_OpenFile(dir.file("x").c_str(), 0));
    // The refused opens for writing must leave neither a file "x" nor a temporary one.
    EXPECT_EQ(std::vector<std::string>{"folder"}, Names());
}

TEST_F(Files, HandlesAreCheckedAndLimited) {
    dir.write("f", "abc");
    char buffer[4] = {};
    int reader = CVI_OpenFile(dir.file("f").c_str(), VAL_READ_ONLY);
    int writer = CVI_OpenFile(dir.file("g").c_str(), VAL_WRITE_TRUNCATE);
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    // A handle works in one direction only: a reader cannot write and a writer cannot read.
    // Numbers that were never handed out, below or far above the valid ones, get the same -1.
    EXPECT_EQ(-1, CVI_WriteFile(reader, "x", 1));
    EXPECT_EQ(-1, CVI_ReadFile(writer, buffer, 1));
    EXPECT_EQ(-1, CVI_ReadFile(-1, buffer, 1));
    EXPECT_EQ(-1, CVI_ReadFile(1000, buffer, 1));
    EXPECT_EQ(0, CVI_CloseFile(reader));
    // A closed handle is dead at once, so closing it twice is reported as an error.
    EXPECT_EQ(-1, CVI_CloseFile(reader));
    EXPECT_EQ(0, CVI_CloseFile(writer));
    // Closing a writer that wrote nothing still creates the file, empty.
    EXPECT_EQ("", dir.read("g"));

    std::vector<int> open;
    // Opens until refused, which happens after 16 handles. A place not given back by the reader
    // closed above would make the count smaller.
    for (int handle; (handle = CVI_OpenFile(dir.file("f").c_str(), VAL_READ_ONLY)) >= 0;)
        open.push_back(handle);
    EXPECT_EQ(16u, open.size());
    for (int handle : open)
        EXPECT_EQ(0, CVI_CloseFile(handle));
    // The limit is on handles open at once, so after the closes a new open works again.
    int again = CVI_OpenFile(dir.file("f").c_str(), VAL_READ_ONLY);
    EXPECT_GE(again, 0);
    EXPECT_EQ(0, CVI_CloseFile(again));
}

TEST_F(Files, ReadOnlyFileOrDirectoryIsNotReplaced) {
    dir.write("file", "old");
    fs::create_directory(dir.file("sub"));
    dir.write("sub/file", "old");
    // Everything is allowed on the file itself, so a refusal for "sub/file" can only come from its
    // folder. The outer folder and "file" below are the reverse case: the folder is open to all
    // and the file is read-only.
    fs::permissions(dir.file("sub/file"), fs::perms::all);
    fs::permissions(dir.file("file"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.file("sub"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    const std::string file = dir.file("file"), inSub = dir.file("sub/file"), newInSub = dir.file("sub/new");
    if (!kReadOnlyDirectories) { // the read-only file alone (see kNoReadOnlyDirectories)
        EXPECT_EQ(-1, CVI_OpenFile(file.c_str(), VAL_WRITE_TRUNCATE));
        EXPECT_EQ("old", dir.read("file"));
        EXPECT_EQ(2, std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
        return;
    }
    // Each refusal sets its own bit, so 1 + 2 + 4 = 7 means that all three were refused. A result
    // of 5, for instance, would point at "sub/file" having been opened.
    int results = RunUnprivileged([&] {
        return (CVI_OpenFile(file.c_str(), VAL_WRITE_TRUNCATE) == -1 ? 1 : 0) |
               (CVI_OpenFile(inSub.c_str(), VAL_WRITE_TRUNCATE) == -1 ? 2 : 0) |
               (CVI_OpenFile(newInSub.c_str(), VAL_WRITE_TRUNCATE) == -1 ? 4 : 0);
    });
    // An ordinary user cannot delete entries from a folder without write permission, so it is
    // given back as soon as the run is over.
    fs::permissions(dir.file("sub"), fs::perms::all);
    EXPECT_EQ(7, results);
    EXPECT_EQ("old", dir.read("file"));
    EXPECT_EQ("old", dir.read("sub/file"));
    // Only "file" is in there: neither "new" nor a temporary file was made.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.file("sub")), fs::directory_iterator()));
}

TEST_F(Files, DirectoryStatusTellsAWritableFolderFromEverythingElseAndLeavesNoTrace) {
    fs::create_directory(dir.file("folder"));
    dir.write("file", "x");
    EXPECT_EQ(DIR_WRITABLE, DirectoryStatus(dir.file("folder").c_str()));
    EXPECT_EQ(DIR_WRITABLE, DirectoryStatus(dir.path().c_str()));
    EXPECT_EQ(DIR_NOT_A_DIRECTORY, DirectoryStatus(dir.file("file").c_str()));
    EXPECT_EQ(DIR_MISSING, DirectoryStatus(dir.file("missing").c_str()));
    // An empty or null path counts as missing; it does not stand for the working directory.
    EXPECT_EQ(DIR_MISSING, DirectoryStatus(""));
    EXPECT_EQ(DIR_MISSING, DirectoryStatus(nullptr));
    EXPECT_TRUE(fs::is_empty(dir.file("folder"))) << "the check's file is removed again";
    if (!kReadOnlyDirectories)
        return; // the read-only folder cannot be made here (see kNoReadOnlyDirectories)
    // The outer folder is opened to everyone, so that only the permissions of "folder" itself can
    // cause the answer.
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.file("folder"), fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
    const std::string folder = dir.file("folder");
    const int result =
        RunUnprivileged([&] { return DirectoryStatus(folder.c_str()) == DIR_NOT_WRITABLE ? 0 : 1; });
    fs::permissions(dir.file("folder"), fs::perms::all);
    EXPECT_EQ(0, result);
    EXPECT_TRUE(fs::is_empty(dir.file("folder")));
}

} // namespace
