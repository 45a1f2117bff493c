// Tests of qmg2-sim as a process: the COM link, serving the host through the
// pty, what it prints, pacing and baud detection, the unplug fault, and its
// clean end.
#include "CommandOutput.h"
#include "TestWorkDir.h"
#include "sim/SimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kSim = QMG2_SIM_BINARY;

// GoogleTest builds a new fixture for each test, so each has its own folder and its own COM7 link.
class SimBinary : public ::testing::Test {
  protected:
    // The folder and port number given here must agree with link(), which expects the name COM7 in
    // that folder.
    std::vector<std::string> args(std::vector<std::string> extra) {
        std::vector<std::string> all{"--dir", dir.path(), "--com", "7"};
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }
    std::string link() const { return dir.file("COM7"); }
    TestWorkDir dir;
};

} // namespace

TEST_F(SimBinary, ServesTheModelOnItsLinkAndEndsCleanly) {
    SimProcess sim(kSim, args({}));
    ASSERT_TRUE(sim.ok());
    // rfind from position 0 is a prefix test; the pty's number after /dev/pts/ differs from run to
    // run.
    EXPECT_EQ(sim.readyLine().rfind("READY " + link() + " /dev/pts/", 0), 0u) << sim.readyLine();
    ASSERT_TRUE(fs::is_symlink(link()));

    int fd = openRawTty(link(), 2400);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(askTty(fd, "PC2DEV\r"), "QMG2 Quillmere Gen2\r\n");
    // Two commands go out in one write. Only the first ACK is compared, so the check does not
    // depend on how much of the second reply has come.
    EXPECT_EQ(askTty(fd, "SDP=2\rIDP=14\r").substr(0, 5), "ACK\r\n");
    EXPECT_EQ(askTty(fd, "SV=2\r"), "ACK\r\n");
    EXPECT_EQ(sim.waitLine("RX "), "RX PC2DEV");
    EXPECT_EQ(sim.waitLine("RX "), "RX SDP=2");
    EXPECT_EQ(sim.waitLine("RX "), "RX IDP=14");
    EXPECT_EQ(sim.waitLine("SAVED "), "SAVED SV=2 reading=672");
    close(fd);

    // The host closes and comes back: still served.
    EXPECT_EQ(sim.waitLine("HOST CLOSED"), "HOST CLOSED");
    fd = openRawTty(link(), 2400);
    ASSERT_GE(fd, 0);
    // The reading is the 672 of the SAVED line, so the model's state outlives the host's
    // connection.
    EXPECT_EQ(askTty(fd, "RS\r"), "672\r\n");
    close(fd);

    // The wait status must show a normal exit with code 0; a process killed by SIGTERM itself
    // would fail here.
    const int status = sim.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // symlink_status looks at the link itself. A plain exists would follow it, and a link left
    // behind to a vanished pty would pass as removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link())));
}

TEST_F(SimBinary, ReadsTheBaudRateThatTheHostSet) {
    SimProcess sim(kSim, args({"--answers-at-baud", "9600"}));
    ASSERT_TRUE(sim.ok());
    int fd = openRawTty(link(), 2400);
    ASSERT_GE(fd, 0);
    const std::string garbage = askTty(fd, "GB\r", 300);
    // The proper answer, 25 with CR LF, also has four characters: at the wrong speed the count
    // stays but no line end is readable.
    EXPECT_EQ(garbage.size(), 4u);
    EXPECT_EQ(garbage.find_first_of("\r\n"), std::string::npos);
    close(fd);
    fd = openRawTty(link(), 9600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(askTty(fd, "GB\r"), "25\r\n");
    close(fd);
}

TEST_F(SimBinary, PacedRepliesTakeTheirWireTime) {
    // With no reply delay, the time measured below has to come from the pacing.
    SimProcess sim(kSim, args({"--pace", "--reply-delay", "0"}));
    ASSERT_TRUE(sim.ok());
    const int fd = openRawTty(link(), 1200);
    ASSERT_GE(fd, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(askTty(fd, "PC2DEV\r"), "QMG2 Quillmere Gen2\r\n");
    // 21 bytes of 10 bits at 1200 baud cannot arrive in less than 175 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(170));
    close(fd);
}

TEST_F(SimBinary, UnplugFaultRemovesTheDevice) {
    SimProcess sim(kSim, args({"--unplug-after", "2"}));
    ASSERT_TRUE(sim.ok());
    const int fd = openRawTty(link(), 2400);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(askTty(fd, "PC2DEV\r"), "QMG2 Quillmere Gen2\r\n");
    EXPECT_EQ(askTty(fd, "VER\r", 300), ""); // gone on its second command
    EXPECT_EQ(sim.waitLine("RX "), "RX PC2DEV");
    EXPECT_EQ(sim.waitLine("RX "), "RX VER");
    EXPECT_EQ(sim.waitLine("UNPLUGGED"), "UNPLUGGED");
    EXPECT_FALSE(fs::exists(fs::symlink_status(link())));
    char c;
    // End of file (0) and an error (-1) both count as a hang-up.
    EXPECT_LE(read(fd, &c, 1), 0); // hung up
    EXPECT_LT(write(fd, "RS\r", 3), 0);
    close(fd);
}

TEST_F(SimBinary, ReplacesOnlyALink) {
    fs::create_symlink("/nonexistent/pts", link());
    {
        SimProcess sim(kSim, args({}));
        ASSERT_TRUE(sim.ok());
        // exists follows the link, so the dangling target set above would give false.
        EXPECT_TRUE(fs::exists(link())); // now leads to the pty
    }
    // remove does not throw if the link is already gone.
    fs::remove(link());
    dir.write("COM7", "a file");
    SimProcess sim(kSim, args({}));
    EXPECT_FALSE(sim.ok());
    EXPECT_EQ(dir.read("COM7"), "a file");
}

TEST_F(SimBinary, HelpListsTheFaultsThatLeaveLinesBehindOrMoveTheReading) {
    int status = -1;
    const std::string text = CommandOutput(kSim + " --help", &status);
    EXPECT_EQ(status, 0);
    // The spaces around the name keep --drift from matching --drift-per-reading, and --idle-line
    // from matching --idle-lines.
    for (const char *option :
         {"--drift", "--echo-all", "--double", "--idle-line", "--idle-lines", "--idle-after", "--idle-delay",
          "--saturation", "--lag", "--drift-per-reading"})
        EXPECT_NE(text.find(std::string("  ") + option + " "), std::string::npos) << option;
}
