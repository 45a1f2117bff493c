// The file layer against whatever may stand at a file's name in a folder
// that other people or stations share: each kind of entry, each operation
// that the settings file, the record, the certificate and the records lock
// use. Every refusal names the file and says why, and leaves every file as
// it was: nothing is written through a link or into a file of several names.
#include "platform/files.h"

#include "TestWorkDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::string kept = "kept content\r\n";

enum class Op { Read, Replace, Append, Lock };

const char *OpName(Op op) {
    switch (op) {
    case Op::Read:
        return "read";
    case Op::Replace:
        return "replace";
    case Op::Append:
        return "append";
    default:
        return "lock";
    }
}

// Runs `op` on `path`: 1 when it went through, -1 when refused.
int RunOp(Op op, const std::string &path) {
    switch (op) {
    case Op::Read: {
        const int handle = CVI_OpenFile(path.c_str(), VAL_READ_ONLY);
        if (handle < 0)
            return -1;
        CVI_CloseFile(handle);
        return 1;
    }
    case Op::Replace: {
        const int handle = CVI_OpenFile(path.c_str(), VAL_WRITE_TRUNCATE);
        if (handle < 0)
            return -1;
        CVI_WriteFile(handle, "new\r\n", 5);
        return CVI_CloseFile(handle) == 0 ? 1 : -1;
    }
    case Op::Append:
        return AppendToFile(path.c_str(), "row\r\n", 5, "header\r\n");
    default: {
        const int handle = TakeFileLock(path.c_str(), 0);
        if (handle < 0)
            return -1;
        ReleaseFileLock(handle);
        return 1;
    }
    }
}

struct HostileCase {
    const char *name;
    // Makes the entry "f" (and "target", the file a link leads to, holding
    // `kept`); false when this file system cannot have it.
    std::function<bool(const TestWorkDir &)> make;
    Op op;
    int failure; // FILE_FAILURE_NONE: the operation goes through
    const char *says;
};

bool Link(const TestWorkDir &dir) {
    dir.write("target", kept);
    std::error_code ec;
    fs::create_symlink("target", dir.file("f"), ec);
    return !ec;
}
bool DanglingLink(const TestWorkDir &dir) {
    std::error_code ec;
    fs::create_symlink("target", dir.file("f"), ec);
    return !ec;
}
bool HardLink(const TestWorkDir &dir) {
    dir.write("target", kept);
    std::error_code ec;
    fs::create_hard_link(dir.file("target"), dir.file("f"), ec);
    return !ec;
}
bool Folder(const TestWorkDir &dir) {
    return fs::create_directory(dir.file("f"));
}
bool Fifo(const TestWorkDir &dir) {
#ifdef _WIN32
    (void)dir;
    return false;
#else
    return mkfifo(dir.file("f").c_str(), 0666) == 0;
#endif
}

const char linkText[] = "is a symbolic link; the program does not read or write through links.";
const char namesText[] = "has more than one name (hard links); the program does not rewrite it.";
const char notFileText[] = "is not a regular file.";

const HostileCase hostileCases[] = {
    {"LinkRead", Link, Op::Read, FILE_FAILURE_LINK, linkText},
    {"LinkReplace", Link, Op::Replace, FILE_FAILURE_LINK, linkText},
    {"LinkAppend", Link, Op::Append, FILE_FAILURE_LINK, linkText},
    {"LinkLock", Link, Op::Lock, FILE_FAILURE_LINK, linkText},
    {"DanglingLinkReplace", DanglingLink, Op::Replace, FILE_FAILURE_LINK, linkText},
    {"DanglingLinkAppend", DanglingLink, Op::Append, FILE_FAILURE_LINK, linkText},
    {"DanglingLinkLock", DanglingLink, Op::Lock, FILE_FAILURE_LINK, linkText},
    {"HardLinkReplace", HardLink, Op::Replace, FILE_FAILURE_HARD_LINKS, namesText},
    {"HardLinkAppend", HardLink, Op::Append, FILE_FAILURE_HARD_LINKS, namesText},
    {"HardLinkRead", HardLink, Op::Read, FILE_FAILURE_NONE, ""}, // reading changes nothing
    {"HardLinkLock", HardLink, Op::Lock, FILE_FAILURE_NONE, ""}, // a lock file is never written
    {"FolderRead", Folder, Op::Read, FILE_FAILURE_NOT_A_FILE, notFileText},
    {"FolderReplace", Folder, Op::Replace, FILE_FAILURE_NOT_A_FILE, notFileText},
    {"FolderAppend", Folder, Op::Append, FILE_FAILURE_NOT_A_FILE, notFileText},
    {"FolderLock", Folder, Op::Lock, FILE_FAILURE_NOT_A_FILE, notFileText},
    {"FifoRead", Fifo, Op::Read, FILE_FAILURE_NOT_A_FILE, notFileText}, // and none of them hangs
    {"FifoReplace", Fifo, Op::Replace, FILE_FAILURE_NOT_A_FILE, notFileText},
    {"FifoAppend", Fifo, Op::Append, FILE_FAILURE_NOT_A_FILE, notFileText},
    {"FifoLock", Fifo, Op::Lock, FILE_FAILURE_NOT_A_FILE, notFileText},
};

class HostileFile : public ::testing::TestWithParam<HostileCase> {
  protected:
    TestWorkDir dir;
};

TEST_P(HostileFile, IsRefusedWithItsNameAndReasonAndNothingChanges) {
    const HostileCase &c = GetParam();
    if (!c.make(dir))
        GTEST_SKIP() << "this file system cannot make the entry of " << c.name;
    const std::string path = dir.file("f");
    std::error_code ec;
    const fs::file_type before = fs::symlink_status(dir.file("f"), ec).type();

    const int result = RunOp(c.op, path);
    if (c.failure == FILE_FAILURE_NONE) {
        EXPECT_EQ(result, 1) << OpName(c.op);
    } else {
        EXPECT_EQ(result, -1) << OpName(c.op);
        EXPECT_EQ(FileFailureKind(), c.failure);
        EXPECT_EQ(FileFailureText(), path + " " + c.says);
    }
    EXPECT_EQ(fs::symlink_status(dir.file("f"), ec).type(), before) << "the entry itself stays";
    if (fs::exists(fs::symlink_status(dir.file("target"), ec)))
        EXPECT_EQ(dir.read("target"), kept) << "nothing written through to another file";
    else
        EXPECT_FALSE(fs::exists(dir.file("target"))) << "no file created through a dangling link";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFile, ::testing::ValuesIn(hostileCases),
                         [](const ::testing::TestParamInfo<HostileCase> &param) { return param.param.name; });

TEST(HostileFileMessage, MissingFolderAndShortWriteNameTheFile) {
    TestWorkDir dir;
    const std::string inMissing = dir.file("missing/f");
    for (Op op : {Op::Replace, Op::Append, Op::Lock}) {
        EXPECT_EQ(RunOp(op, inMissing), -1) << OpName(op);
        EXPECT_EQ(FileFailureKind(), FILE_FAILURE_NO_FOLDER) << OpName(op);
        EXPECT_EQ(FileFailureText(), inMissing + " cannot be written: its folder does not exist.");
    }
    EXPECT_EQ(RunOp(Op::Read, inMissing), -1);
    EXPECT_EQ(FileFailureText(), inMissing + " does not exist.");
    EXPECT_FALSE(fs::exists(dir.file("missing")));
}

// A replace of a large file whose new content does not fit (a full disk, a
// size limit): the old file stays whole in its place, no temporary file is
// left, and the close says why.
TEST(HostileFileMessage, ReplaceThatComesUpShortOnALargeFileKeepsTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no per-process file size limit (RLIMIT_FSIZE) that makes a write fall short";
#else
    TestWorkDir dir;
    const std::string old(3 << 20, 'o');
    dir.write("f", old);
    const std::string path = dir.file("f");
    const int result = RunWithFileSizeLimit(4 << 20, [&path] {
        const std::string bigger(6 << 20, 'n');
        const int handle = CVI_OpenFile(path.c_str(), VAL_WRITE_TRUNCATE);
        if (handle < 0)
            return 1;
        CVI_WriteFile(handle, bigger.data(), static_cast<long long>(bigger.size()));
        if (CVI_CloseFile(handle) != -1)
            return 2;
        return FileFailureKind() == FILE_FAILURE_SHORT_WRITE &&
                       FileFailureText() ==
                           path +
                               " could not be written whole (the disk may be full); it keeps its old content."
                   ? 0
                   : 3;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dir.read("f"), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
#endif
}

} // namespace

namespace {

// Stations under different users share a records folder: a lock file that
// one of them created (its mode cut by the umask) is taken by the others.
TEST(FileLock, LockFileOfAnotherUserIsTakenAndTwoHoldersExcludeEachOther) {
    TestWorkDir dir;
    const std::string path = dir.file("records.lock");
    const int held = TakeFileLock(path.c_str(), 0);
    ASSERT_GE(held, 0);
    EXPECT_EQ(TakeFileLock(path.c_str(), 50), -1) << "a second holder waits, then gives up";
    EXPECT_EQ(FileFailureKind(), FILE_FAILURE_LOCKED);
    EXPECT_EQ(FileFailureText(), path + " is held by another station; try again.");
    EXPECT_EQ(ReleaseFileLock(held), 0);
    EXPECT_EQ(ReleaseFileLock(held), -1);
#ifndef _WIN32
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    fs::permissions(dir.path(), fs::perms::all);
    EXPECT_EQ(RunUnprivileged([&path] {
                  const int lock = TakeFileLock(path.c_str(), 0);
                  return lock >= 0 && ReleaseFileLock(lock) == 0 ? 0 : 1;
              }),
              0);
#endif
}

} // namespace
