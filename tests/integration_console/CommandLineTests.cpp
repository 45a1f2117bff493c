// The program's options that need no window: each start is the installed
// program itself, without any display, in a folder that holds nothing of a
// station. It answers on standard output, ends with 0 and leaves the folder
// as it was (no instance lock, no settings file).
#include "TestWorkDir.h"

#include "programstate/QMGen2Texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

namespace {

struct Answer {
    int exitCode = -1;
    std::string out;
};

// The program started in the working directory with `option`, with neither
// a display nor a platform plugin named.
Answer Started(const std::string &option) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                std::string(QMG2_PROGRAM) + "' " + option + " 2>&1";
    Answer answer;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return answer;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        answer.out.append(buffer, n);
    const int status = pclose(pipe);
    answer.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return answer;
}

struct OptionCase {
    const char *name;
    const char *option;
    std::string out;
};

class CommandLineTest : public ::testing::TestWithParam<OptionCase> {};

} // namespace

TEST_P(CommandLineTest, AnswersWithoutADisplayAndLeavesTheFolderAlone) {
    TestWorkDir dir;
    const Answer answer = Started(GetParam().option);
    EXPECT_EQ(answer.exitCode, 0) << answer.out;
    EXPECT_EQ(answer.out, GetParam().out);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineTest,
    ::testing::Values(OptionCase{"Help", "--help", QMGEN2_TEXT_USAGE},
                      OptionCase{"ShortHelp", "-h", QMGEN2_TEXT_USAGE},
                      OptionCase{"Version", "--version", "QuillmereGen2 " QMG2_VERSION "\n"}),
    [](const ::testing::TestParamInfo<OptionCase> &c) { return std::string(c.param.name); });
