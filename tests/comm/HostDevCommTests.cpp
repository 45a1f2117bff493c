// Framing, the transmit queue, line assembly and the bounded wait, in
// virtual time (the timer ticks every 1000 ms).
#include "CommFixture.h"

#include "MemPlatform.h"
#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"
#include "platform/rs232.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"

#include <cstring>

using HostDevCommTest = CommFixture;

// One request and the bytes it must put on the wire. The length is given apart from the payload
// because the two may disagree, as in the IDP case that passes "5" with a length of 0.
struct FramingCase {
    uint8_t code;
    const char *payload;
    int length;
    const char *wire;
};

// The cases share one open port, and each is sent before the next is queued. The written bytes
// pile up, so they are compared once, after the loop, with all the expected frames joined in
// order.
TEST_F(HostDevCommTest, FramesEachCommandAsPrefixPayloadAndCarriageReturn) {
    const FramingCase cases[] = {
        {HOST_DEV_CMD_PC2DEV, nullptr, 0, "PC2DEV\r"},
        {HOST_DEV_CMD_SDP, "1", 1, "SDP=1\r"},
        {HOST_DEV_CMD_SDP, "64", 2, "SDP=64\r"},
        {HOST_DEV_CMD_IDP, "20", 2, "IDP=20\r"},
        {HOST_DEV_CMD_IDP, "5", 0, "IDP=\r"}, // a length of 0 appends no payload
        {HOST_DEV_CMD_DDP, "40", 2, "DDP=40\r"},
        {HOST_DEV_CMD_RS, nullptr, 0, "RS\r"},
        {HOST_DEV_CMD_SV, "2", 1, "SV=2\r"},
        {HOST_DEV_CMD_GB, nullptr, 0, "GB\r"},
        {HOST_DEV_CMD_VER, nullptr, 0, "VER\r"},
        {HOST_DEV_CMD_SV,
         "1\0"
         "9",
         3, "SV=1\r"}, // the payload ends at its first NUL
    };
    openPort();
    std::string expected;
    for (const FramingCase &c : cases) {
        EXPECT_EQ(HOST_DEV_COMM_BuildAndSendReqCommand(c.code, c.payload, c.length), 1) << c.wire;
        HOST_DEV_COMM_SendDataInTXQueue();
        expected += c.wire;
    }
    EXPECT_EQ(mem::WrittenBytes(1), expected);
    // An unknown command code is refused with -1, as are a null pointer and a length of 0 given
    // straight to the transmit queue. The zero-length IDP= case above still succeeds, so an empty
    // payload is no error one level up.
    EXPECT_EQ(HOST_DEV_COMM_BuildAndSendReqCommand(9, nullptr, 0), -1);
    EXPECT_EQ(HOST_DEV_COMM_AddToTXQueue(nullptr, 3), -1);
    EXPECT_EQ(HOST_DEV_COMM_AddToTXQueue(reinterpret_cast<const uint8_t *>("x"), 0), -1);
}

// What a sequence of received bytes assembles to, line by line.
struct AssemblyCase {
    const char *name;
    std::string received;
    std::vector<std::string> lines; // complete lines, in order
    // The assembler's state once no further line can be built. READY here means that the last line
    // completed; the loop below has by then taken it, so the check expects TAKEN instead.
    uint8_t finalState;
};

// The two end-of-line bytes may be CR or LF and need not be adjacent. One that opens a line is
// kept but not counted: in "\n57\r\n" the CR is the first to count and the last LF the second,
// while "\r\n" alone reaches only a count of one and stays open.
TEST_F(HostDevCommTest, AssemblesLinesAtTheirSecondEndOfLineByte) {
    const AssemblyCase cases[] = {
        {"CR LF", "ACK\r\n", {"ACK\r\n"}, HOST_DEV_PACKET_READY},
        {"CR alone waits for the next end of line", "ACK\r", {}, HOST_DEV_PACKET_ONE_EOL},
        {"bytes after a lone CR join the line", "ACK\rxy\n", {"ACK\rxy\n"}, HOST_DEV_PACKET_READY},
        {"a stray LF begins the next line", "\n57\r\n", {"\n57\r\n"}, HOST_DEV_PACKET_READY},
        {"CR LF alone is not yet a line", "\r\n", {}, HOST_DEV_PACKET_ONE_EOL},
        {"two replies in one read", "ACK\r\nACK\r\n", {"ACK\r\n", "ACK\r\n"}, HOST_DEV_PACKET_READY},
        // The port's callback hears of every byte, not only of a line feed or a second byte.
        {"a lone byte begins a line", "A", {}, HOST_DEV_PACKET_RECEIVING},
    };
    openPort();
    for (const AssemblyCase &c : cases) {
        SCOPED_TRACE(c.name);
        SerialCom_Close();
        HOST_DEV_COMM_Init(); // a fresh assembler for each case
        ASSERT_EQ(SerialCom_Open(1, 2400), 1);
        mem::DeliverBytes(1, c.received, mem::NowMs());
        ProcessSystemEvents();
        std::vector<std::string> lines;
        // Each completed line has to be taken before the next is built, since both use the same
        // assembler. The loop ends when the ring runs out before a line does.
        while (HOST_DEV_COMM_BuildRXPacket() == 1)
            lines.emplace_back(HOST_DEV_COMM_ProcessRXPacket());
        EXPECT_EQ(lines, c.lines);
        if (!c.lines.empty() && c.finalState == HOST_DEV_PACKET_READY)
            EXPECT_EQ(comm::PacketState(), HOST_DEV_PACKET_TAKEN);
        else
            EXPECT_EQ(comm::PacketState(), c.finalState);
    }
}

// Taking a line changes only the state and leaves its text in place, so a second call returns the
// same line. A caller that needs the text after more input arrives has to copy it.
TEST_F(HostDevCommTest, TakenLineStaysReadableUntilTheNextLineBegins) {
    openPort();
    mem::DeliverBytes(1, "ACK\r\n", 0);
    ProcessSystemEvents();
    ASSERT_EQ(HOST_DEV_COMM_BuildRXPacket(), 1);
    EXPECT_EQ(comm::PacketState(), HOST_DEV_PACKET_READY);
    EXPECT_STREQ(HOST_DEV_COMM_ProcessRXPacket(), "ACK\r\n");
    EXPECT_EQ(comm::PacketState(), HOST_DEV_PACKET_TAKEN);
    EXPECT_STREQ(HOST_DEV_COMM_ProcessRXPacket(), "ACK\r\n");
}

TEST_F(HostDevCommTest, OverlongLineKeepsItsStartAndStillEndsAtItsTerminators) {
    openPort();
    // 5000 bytes in pieces that the receive ring can hold, as a device would send them.
    mem::DeliverBytes(1, "QMG2", 0);
    // The pieces come 100 ms apart so that the wait can drain each one before the next; the ring
    // holds at most 1999 unread bytes, and 5000 at once would overwrite the start of the line.
    for (int i = 1; i <= 5; ++i)
        mem::DeliverBytes(1, std::string(1000, 'x'), i * 100);
    mem::DeliverBytes(1, "\r\nACK\r\n", 600);
    const char *reply = nullptr;
    ASSERT_EQ(WaitForReply(&reply, 10), 1);
    ASSERT_NE(reply, nullptr);
    std::string line(reply);
    // The limit includes the CR LF. Of the 5006 bytes sent for this line, the excess 'x' bytes are
    // dropped, but the two terminators still find room at the end.
    EXPECT_EQ(line.size(), static_cast<size_t>(HOST_DEV_COMM_LINE_MAX));
    EXPECT_EQ(line.substr(0, 5), "QMG2x");
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    ASSERT_EQ(WaitForReply(&reply, 10), 1);
    EXPECT_STREQ(reply, "ACK\r\n"); // the next line is whole
}

// "AC" has already moved from the ring into the assembler when the ring is emptied, so only
// "garbage" is lost and "K" completes the word. To drop the part line as well, use
// comm::DiscardStaleInput.
TEST_F(HostDevCommTest, EmptyingTheRingKeepsAPartLineInPlace) {
    openPort();
    mem::DeliverBytes(1, "AC", 0);
    ProcessSystemEvents();
    EXPECT_EQ(HOST_DEV_COMM_BuildRXPacket(), 0);
    mem::DeliverBytes(1, "garbage", 0);
    ProcessSystemEvents();
    HOST_DEV_COMM_EmptyRXBuffer();
    mem::DeliverBytes(1, "K\r\n", 0);
    ProcessSystemEvents();
    ASSERT_EQ(HOST_DEV_COMM_BuildRXPacket(), 1);
    EXPECT_STREQ(HOST_DEV_COMM_ProcessRXPacket(), "ACK\r\n");
}

// The comparison is strict: with stamp 5 and time-out 10, count 15 is exactly 10 later and not
// expired, 16 is. The difference is unsigned, so from 0xFFFFFFFE to 0 counts as 2 and exceeds a
// time-out of 1.
TEST_F(HostDevCommTest, TimerExpiresOnlyWhenMoreThanTheTimeOutHasPassed) {
    struct Case {
        uint32_t stamp, timeout, now;
        int expired;
    } cases[] = {
        {5, 10, 5, 0},          {5, 10, 15, 0}, {5, 10, 16, 1}, {0xFFFFFFFEu, 1, 0xFFFFFFFFu, 0},
        {0xFFFFFFFEu, 1, 0, 1}, // across the wrap
    };
    for (const Case &c : cases) {
        systemSecondCount = c.now;
        EXPECT_EQ(IsSystemTimerExpired(c.stamp, c.timeout), c.expired) << c.stamp << " " << c.now;
    }
}

// At the tenth tick exactly 10 have passed, which is not yet more than the time-out, so the wait
// ends at the eleventh, after 11000 ms. The caller's pointer is set to null, so no old reply can
// be mistaken for a new one.
TEST_F(HostDevCommTest, SilentWaitTimesOutAfterTimeOutPlusOneTicks) {
    openPort();
    const char *reply = "untouched";
    EXPECT_EQ(SendCommandAndWaitReply(HOST_DEV_CMD_RS, nullptr, 0, &reply, 10), -1);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(systemSecondCount, 11u);
    EXPECT_EQ(mem::NowMs(), 11000);
    EXPECT_EQ(mem::WrittenBytes(1), "RS\r");
}

// The first tick brings the counter to 0xFFFFFFFF, a difference of 1, and the second to 0, a
// difference of 2. Comparing the counts themselves instead of their difference would go wrong
// here.
TEST_F(HostDevCommTest, WaitAcrossTheCounterWrap) {
    openPort();
    systemSecondCount = 0xFFFFFFFEu;
    const char *reply = nullptr;
    EXPECT_EQ(WaitForReply(&reply, 1), -1);
    EXPECT_EQ(systemSecondCount, 0u);
    EXPECT_EQ(mem::NowMs(), 2000);
}

// A time-out does not clear the assembler: the part line stays there with one end-of-line byte
// counted, and the next bytes would join it.
TEST_F(HostDevCommTest, IncompleteLineTimesOut) {
    openPort();
    mem::DeliverBytes(1, "ACK\r", 500);
    const char *reply = nullptr;
    EXPECT_EQ(WaitForReply(&reply, 10), -1);
    EXPECT_EQ(comm::PacketState(), HOST_DEV_PACKET_ONE_EOL);
}

// The wait ends as the last byte arrives, at 4700 ms, and not at the next timer tick at 5000 ms.
TEST_F(HostDevCommTest, ReplyEndsTheWaitWhenItsLineCompletes) {
    openPort();
    mem::DeliverBytes(1, "12", 2300);
    mem::DeliverBytes(1, "3\r\n", 4700);
    const char *reply = nullptr;
    ASSERT_EQ(WaitForReply(&reply, 10), 1);
    EXPECT_STREQ(reply, "123\r\n");
    EXPECT_EQ(mem::NowMs(), 4700);
}

TEST_F(HostDevCommTest, LineAlreadyReceivedIsTakenWithoutWaiting) {
    openPort();
    mem::DeliverBytes(1, "ACK\r\nACK\r\n", 0);
    const char *reply = nullptr;
    ASSERT_EQ(WaitForReply(&reply, 10), 1);
    ASSERT_EQ(WaitForReply(&reply, 10), 1); // the second line from the same read
    EXPECT_STREQ(reply, "ACK\r\n");
    EXPECT_EQ(mem::NowMs(), 0);
}

// A stopped wait returns 1, just as an answered one does; only the null reply tells them apart, so
// callers must check the pointer before they read it.
TEST_F(HostDevCommTest, StopOrQuitEndsTheWaitWithoutALine) {
    openPort();
    for (void (*request)() : {QMGen2_RequestStop, QMGen2_RequestQuit}) {
        const long long pressAt = mem::NowMs() + 3500;
        mem::At(pressAt, request);
        const char *reply = "untouched";
        EXPECT_EQ(WaitForReply(&reply, 10), 1);
        EXPECT_EQ(reply, nullptr);
        EXPECT_EQ(mem::NowMs(), pressAt);
        // Both requests stay set until cleared. Left over from the first round, Stop would end the
        // second wait at once, long before its own press time.
        QMGen2_ClearStopRequest();
        QMGen2_ClearQuitRequest();
    }
}

TEST_F(HostDevCommTest, WaitEnteredWhileStoppedStillSendsItsCommand) {
    openPort();
    QMGen2_RequestStop();
    const char *reply = nullptr;
    EXPECT_EQ(SendCommandAndWaitReply(HOST_DEV_CMD_IDP, "20", 2, &reply, 10), 1);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(mem::WrittenBytes(1), "IDP=20\r");
}

// A time-out of 0 means no limit. Stop is already set when the wait begins and has no effect, so
// Quit is the only way out when no line comes.
TEST_F(HostDevCommTest, UnlimitedWaitIgnoresStopButEndsOnQuit) {
    openPort();
    QMGen2_RequestStop();
    mem::At(90000, [] { QMGen2_RequestQuit(); });
    const char *reply = nullptr;
    EXPECT_EQ(WaitForReply(&reply, 0), 1);
    EXPECT_EQ(mem::NowMs(), 90000);
}

// This test is looser than comm::AcknowledgedExchange, which refuses "xACKx". A null reply never
// matches, but a null pattern or a length of 0 matches any reply that is present.
TEST_F(HostDevCommTest, ReplyPatternIsACaseSensitiveSubstringTest) {
    EXPECT_EQ(CheckReplyPattern("xACKx\r\n", "ACK", 3), 1);
    EXPECT_EQ(CheckReplyPattern("ack\r\n", "ACK", 3), -1);
    EXPECT_EQ(CheckReplyPattern("Hello QMG2 v2\r\n", "QMG2", 4), 1);
    EXPECT_EQ(CheckReplyPattern("qmg2\r\n", "QMG2", 4), -1);
    EXPECT_EQ(CheckReplyPattern(nullptr, "ACK", 0), -1);
    EXPECT_EQ(CheckReplyPattern("x", "ACK", 0), 1);
    EXPECT_EQ(CheckReplyPattern("x", nullptr, 3), 1);
}

// Leftovers would spoil the next answer: "12" would turn "500" into "12500", and "12\r" would end
// its line at the reply's CR. The flood holds many complete lines, so dropping just one is not
// enough.
TEST_F(HostDevCommTest, DiscardBeforeARequestDropsUnreadBytesAndEveryLineNotTaken) {
    struct Case {
        const char *name;
        std::string before; // what arrived before the request
    } cases[] = {
        {"complete lines", "5\r\n7\r\n"},
        {"a line in progress", "12"},
        {"a line after its first end-of-line byte", "12\r"},
        {"a flood of line ends", std::string(1500, '\n')},
    };
    openPort();
    for (const Case &c : cases) {
        mem::DeliverBytes(1, c.before, mem::NowMs());
        ProcessSystemEvents();
        comm::DiscardStaleInput();
        EXPECT_EQ(HOST_DEV_COMM_ProcessRXPacket(), nullptr) << c.name;
        mem::DeliverBytes(1, "500\r\n", mem::NowMs());
        const char *reply = nullptr;
        ASSERT_EQ(WaitForReply(&reply, 10), 1) << c.name;
        EXPECT_STREQ(reply, "500\r\n") << c.name;
    }
}

TEST_F(HostDevCommTest, DiscardAlsoDropsWhatThePortHasNotHandedOnYet) {
    openPort();
    // Without a callback nothing moves the bytes into the ring, so they wait in the port's own
    // queue. The assertion below makes sure they are there before the discard is tried.
    InstallComCallback(1, 0, 1, -1, nullptr, nullptr); // bytes stay in the port's queue
    mem::DeliverBytes(1, "stale\r\n", 0);
    ProcessSystemEvents();
    ASSERT_GT(GetInQLen(1), 0);
    comm::DiscardStaleInput();
    EXPECT_EQ(GetInQLen(1), 0);
}
