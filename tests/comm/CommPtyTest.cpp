// The request/response wait on the real Qt platform, over a pseudo-terminal
// served by qmg2-sim: a request answered, and the simulator killed while a
// wait is in progress. The one-second timer runs at 100 ms here.
#include "TestWorkDir.h"
#include "TickPanel.h"
#include "comm/DeviceCommands.h"
#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "sim/SimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class CommPty : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.write("tick.uir", TickPanelResource(100));
        panel = StartTickPanel("tick.uir");
        ASSERT_GT(panel, 0);
        sim = std::make_unique<SimProcess>(
            QMG2_SIM_BINARY, std::vector<std::string>{"--dir", dir.path(), "--com", "3", "--pace"});
        ASSERT_TRUE(sim->ok());
        ASSERT_EQ(SerialCom_Open(3, 2400), 1);
    }
    void TearDown() override {
        SerialCom_Close();
        if (master >= 0)
            close(master);
        sim.reset();
        DiscardPanel(panel);
    }
    // A bare pseudo-terminal as COM4 in place of the device (its side of the
    // line is `master`); the program's port to the simulator is closed.
    void attachBareLine() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        std::filesystem::create_symlink(ptsname(master), dir.file("COM4"));
        SerialCom_Close();
    }
    TestWorkDir dir;
    int panel = 0;
    int master = -1;
    std::unique_ptr<SimProcess> sim;
};

TEST_F(CommPty, RequestIsAnsweredWithItsLine) {
    const char *reply = nullptr;
    ASSERT_EQ(SendCommandAndWaitReply(HOST_DEV_CMD_PC2DEV, nullptr, 0, &reply, 10), 1);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CheckReplyPattern(reply, "QMG2", 4), 1);
    EXPECT_TRUE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_SDP, 2)));
    EXPECT_EQ(sim->waitLine("RX SDP=2"), "RX SDP=2");
}

TEST_F(CommPty, SimulatorKilledDuringAWaitEndsItOnItsTimeOutWithoutSpinning) {
    const char *reply = nullptr;
    ASSERT_EQ(SendCommandAndWaitReply(HOST_DEV_CMD_VER, nullptr, 0, &reply, 10), 1);

    const int pid = sim->pid();
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, SIGKILL);
    });
    HOST_DEV_COMM_EmptyRXBuffer();
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    const uint32_t ticksStart = systemSecondCount;
    // Nothing was asked: the only thing that happens during this wait is the kill.
    int first = WaitForReply(&reply, 5);
    killer.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = cpuSeconds() - cpuStart;
    EXPECT_EQ(first, -1);
    EXPECT_EQ(systemSecondCount - ticksStart, 6u); // t + 1 ticks
    EXPECT_LT(cpu, 0.5 * wall) << "cpu " << cpu << " s over " << wall << " s";

    // The line is dead: a request goes nowhere and runs into its time-out.
    EXPECT_EQ(SendCommandAndWaitReply(HOST_DEV_CMD_RS, nullptr, 0, &reply, 2), -1);
    EXPECT_EQ(reply, nullptr);
}

// A line the device sent before the port was opened is not there after the
// open: the open flushes what the system had received. The device here is a
// bare pty that has written its line before anyone opened the other side.
TEST_F(CommPty, LineSentBeforeTheOpenIsGoneAfterIt) {
    ASSERT_NO_FATAL_FAILURE(attachBareLine());
    const std::string stale = "QMG2 stale\r\n";
    ASSERT_EQ(write(master, stale.data(), stale.size()), static_cast<ssize_t>(stale.size()));

    ASSERT_EQ(SerialCom_Open(4, 2400), 1);
    const char *reply = nullptr;
    EXPECT_EQ(WaitForReply(&reply, 1), -1) << "stale line delivered: " << (reply ? reply : "");
    uint8_t byte = 0;
    EXPECT_EQ(SerialCom_GetChar(&byte), -1) << "a stale byte is still in the receive ring";
}

// A line that the system holds for the port, but that no event processing
// has handed on yet, when a command is about to go out answers no request:
// the exchange fails on it, and the command never goes out. Otherwise a
// stray ACK just before SV= would be taken for the save's answer.
TEST_F(CommPty, LineHeldByTheSystemBeforeACommandIsNoAnswerToIt) {
    ASSERT_NO_FATAL_FAILURE(attachBareLine());
    // A look at the port's side of the line of our own, opened before the
    // program holds it exclusively: it tells when the line has arrived there.
    const int watch = open(ptsname(master), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_EQ(SerialCom_Open(4, 2400), 1);
    ProcessSystemEvents();
    const std::string stray = "ACK\r\n";
    ASSERT_EQ(write(master, stray.data(), stray.size()), static_cast<ssize_t>(stray.size()));
    int held = 0;
    for (int i = 0; i < 2000 && held < static_cast<int>(stray.size()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(ioctl(watch, FIONREAD, &held), 0);
    }
    ASSERT_EQ(held, static_cast<int>(stray.size()));

    comm::DeviceExchange x;
    EXPECT_FALSE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_SV, 2, &x)));
    EXPECT_EQ(x.answer, comm::Answer::Unasked);
    EXPECT_STREQ(x.line, "ACK");
    char sent[16];
    EXPECT_EQ(read(master, sent, sizeof sent), -1) << "the command went out";
    close(watch);
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // also when the build lists the tests
    if (InitCVIRTE(argc, argv) == 0)
        return 1;
    return RUN_ALL_TESTS();
}
