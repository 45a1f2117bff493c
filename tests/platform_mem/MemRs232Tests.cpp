// COM ports of the in-memory platform, with and without a device model.
#include "MemFixture.h"

#include "MemPlatform.h"
#include "platform/rs232.h"
#include "platform/ui.h"
#include "device/DeviceModel.h"

#include <string>
#include <vector>

namespace {

// One callback call as the test saw it. The defaulted comparison covers all three members, so a
// whole list of events can be checked with one EXPECT_EQ.
struct ComEvent {
    long long atMs;
    int port;
    int mask;
    bool operator==(const ComEvent &) const = default;
};

// Shared by the tests of this file. Its address also serves as the callback data, and SetUp
// empties it so that no event of an earlier test is counted.
std::vector<ComEvent> comEvents;

// Stamps the event with the virtual time of the call itself, so a test can tell when the bytes
// came in, not when it looked. The data check shows that the pointer given at installation comes
// back unchanged.
void RecordCom(int port, int mask, void *data) {
    EXPECT_EQ(data, &comEvents);
    comEvents.push_back({mem::NowMs(), port, mask});
}

class Rs232Test : public MemTest {
  protected:
    void SetUp() override {
        MemTest::SetUp();
        comEvents.clear();
    }

    // Opens COM<port> 8N1 as the transport does, with its callback.
    void open(int port, long baud, int mask = LWRS_RECEIVE | LWRS_RXFLAG, int notifyCount = 1) {
        std::string name = "COM" + std::to_string(port);
        // An ASSERT in a helper leaves the helper only; the test body goes on after a failed open.
        ASSERT_EQ(OpenComConfig(port, name.c_str(), baud, 0, 8, 1, 2000, 2000), 0);
        ASSERT_EQ(InstallComCallback(port, mask, notifyCount, '\n', RecordCom, &comEvents), 0);
    }

    std::string readAll(int port) {
        // One read of up to 512 bytes. An error or an empty queue both give an empty string.
        char buffer[512];
        int n = ComRd(port, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, n) : std::string();
    }
};

TEST_F(Rs232Test, DeviceReplyArrivesAfterItsDelayAndTheWireTime) {
    qmg2sim::DeviceModel device;
    qmg2sim::DeviceModel twin; // shows what the device answers
    const std::vector<qmg2sim::SimOutput> expected = twin.feed("PC2DEV\r", 2400);
    ASSERT_EQ(expected.size(), 1u);
    const std::string reply = expected[0].bytes;
    // 10 bits a byte at 2400 baud, for the 7 bytes written and the reply, rounded up.
    const long long wireMs = ((7 + static_cast<long long>(reply.size())) * 10 * 1000 + 2399) / 2400;
    // The write happens at 1000, so the delay and the wire time count from there. With a reply of
    // 10 bytes, wireMs would be (17 * 10000 + 2399) / 2400 = 71, which is 70.83 rounded up.
    const long long arrival = 1000 + expected[0].delayMs + wireMs;

    mem::AttachDevice(3, &device);
    open(3, 2400);
    mem::RunUntil(1000);
    EXPECT_EQ(ComWrt(3, "PC2DEV\r", 7), 7);
    EXPECT_EQ(device.commands(), (std::vector<std::string>{"PC2DEV"}));

    // Stopping one millisecond short with an empty queue, then waiting for the next event, pins
    // the arrival to the exact millisecond.
    mem::RunUntil(arrival - 1);
    ASSERT_EQ(GetInQLen(3), 0);
    WaitForSystemEvents();
    EXPECT_EQ(mem::NowMs(), arrival);
    EXPECT_EQ(comEvents, (std::vector<ComEvent>{{arrival, 3, LWRS_RECEIVE | LWRS_RXFLAG}}));
    EXPECT_EQ(GetInQLen(3), static_cast<int>(reply.size()));
    EXPECT_EQ(readAll(3), reply);
    // This is the size asked for, not the number of bytes received.
    EXPECT_EQ(mem::ReadSizes(3), (std::vector<int>{512}));
    EXPECT_EQ(mem::WrittenBytes(3), "PC2DEV\r");
    EXPECT_EQ(mem::PortBaud(3), 2400);
}

TEST_F(Rs232Test, PiecesOfOneReplyKeepTheirOrder) {
    qmg2sim::DeviceConfig config;
    config.echoBeforeAck = true; // echo at delay 0, then the ACK
    // With no delay on the ACK either, delays no longer keep the two pieces apart, so their order
    // must come from the port.
    config.replyDelayMs = 0;
    qmg2sim::DeviceModel device(config);
    mem::AttachDevice(1, &device);
    open(1, 9600);
    ComWrt(1, "SDP=2\r", 6);
    mem::RunFor(1000);
    std::string received = readAll(1);
    EXPECT_EQ(received.find("SDP=2"), 0u) << received;
    EXPECT_NE(received.find("ACK"), std::string::npos) << received;
    // The next line indexes both events, so the test must stop here if one is missing.
    ASSERT_EQ(comEvents.size(), 2u);
    EXPECT_LE(comEvents[0].atMs, comEvents[1].atMs);
}

TEST_F(Rs232Test, CallbackGetsTheInstalledEventsOnly) {
    mem::AttachPort(1);
    open(1, 2400, LWRS_RXFLAG);
    // No line feed in these three bytes, so they raise no event. The one at 20 comes from the
    // "\n", and the callback reads nothing, which leaves 3 + 2 = 5 bytes queued.
    mem::DeliverBytes(1, "abc", 10);
    mem::DeliverBytes(1, "d\n", 20);
    mem::RunFor(100);
    EXPECT_EQ(comEvents, (std::vector<ComEvent>{{20, 1, LWRS_RXFLAG}}));
    EXPECT_EQ(GetInQLen(1), 5);

    CloseCom(1);
    // With a count of 3, the two bytes at 200 are too few and the third, at 300, brings the call.
    // The five unread bytes from before the close must not count.
    open(1, 2400, LWRS_RECEIVE, 3);
    comEvents.clear();
    mem::DeliverBytes(1, "ab", 200);
    mem::DeliverBytes(1, "c", 300);
    mem::RunFor(1000);
    EXPECT_EQ(comEvents, (std::vector<ComEvent>{{300, 1, LWRS_RECEIVE}}));
    EXPECT_EQ(FlushInQ(1), 0);
    EXPECT_EQ(GetInQLen(1), 0);
}

TEST_F(Rs232Test, BytesArrivingAtAClosedPortAreLost) {
    mem::AttachPort(1);
    open(1, 2400);
    // Due at once, so ProcessSystemEvents delivers it before the close; the other bytes are due at
    // 50, when the port is shut.
    mem::DeliverBytes(1, "unread", 0);
    mem::DeliverBytes(1, "late", 50);
    ProcessSystemEvents();
    CloseCom(1);
    mem::RunFor(100);
    EXPECT_LT(GetInQLen(1), 0);
    open(1, 2400);
    // Neither the unread bytes nor the late ones show up after reopening. The single event belongs
    // to the first delivery.
    EXPECT_EQ(GetInQLen(1), 0);
    EXPECT_EQ(comEvents.size(), 1u);
}

TEST_F(Rs232Test, OpenFailsForMissingBusyOrOpenPortsAndBadNames) {
    EXPECT_LT(OpenComConfig(2, "COM2", 2400, 0, 8, 1, 2000, 2000), 0); // nothing attached
    mem::AttachPort(2);
    mem::SetPortBusy(2, true);
    EXPECT_LT(OpenComConfig(2, "COM2", 2400, 0, 8, 1, 2000, 2000), 0);
    mem::SetPortBusy(2, false);
    // The port is free again, so the name that doesn't match the port number is the one reason
    // left to refuse; the next line does the same with a baud rate of 0.
    EXPECT_LT(OpenComConfig(2, "COM3", 2400, 0, 8, 1, 2000, 2000), 0);
    EXPECT_LT(OpenComConfig(2, "COM2", 0, 0, 8, 1, 2000, 2000), 0);
    EXPECT_EQ(mem::PortOpenCount(2), 0);

    EXPECT_EQ(OpenComConfig(2, "COM2", 19200, 0, 8, 1, 2000, 2000), 0);
    EXPECT_LT(OpenComConfig(2, "COM2", 2400, 0, 8, 1, 2000, 2000), 0); // already open
    // The refused second open must leave the settings of the first one in force.
    EXPECT_EQ(mem::PortBaud(2), 19200);
    EXPECT_EQ(mem::LastOpenSettings(2).dataBits, 8);
    EXPECT_EQ(mem::OpenPortCount(), 1);
    EXPECT_EQ(mem::PortOpenCount(2), 1);
    EXPECT_EQ(CloseCom(2), 0);
    EXPECT_LT(CloseCom(2), 0);
    EXPECT_LT(ComWrt(2, "x", 1), 0);
    EXPECT_EQ(mem::OpenPortCount(), 0);
}

TEST_F(Rs232Test, WriteLimitShortensWritesAndTheDeviceHearsOnlyWhatWasAccepted) {
    qmg2sim::DeviceModel device;
    mem::AttachDevice(1, &device);
    open(1, 2400);
    // The limit cuts the write after "RS\r", so the device never hears GB. A limit of -1 lifts it
    // again, and WriteSizes still lists the 6 bytes asked for.
    mem::SetWriteLimit(1, 3);
    EXPECT_EQ(ComWrt(1, "RS\rGB\r", 6), 3);
    mem::SetWriteLimit(1, -1);
    EXPECT_EQ(ComWrt(1, "VER\r", 4), 4);
    EXPECT_EQ(mem::WrittenBytes(1), "RS\rVER\r");
    EXPECT_EQ(mem::WriteSizes(1), (std::vector<int>{6, 4}));
    EXPECT_EQ(device.commands(), (std::vector<std::string>{"RS", "VER"}));
}

TEST_F(Rs232Test, UnplugClosesThePortAtOnceAndForGood) {
    mem::AttachPort(4);
    open(4, 2400);
    // Still under way when the port goes, so the run past 500 below would show it if it were
    // delivered.
    mem::DeliverBytes(4, "on the way", 500);
    mem::Unplug(4);
    EXPECT_FALSE(mem::PortOpen(4));
    EXPECT_LT(ComWrt(4, "RS\r", 3), 0);
    EXPECT_LT(GetInQLen(4), 0);
    EXPECT_LT(OpenComConfig(4, "COM4", 2400, 0, 8, 1, 2000, 2000), 0);
    mem::RunFor(1000);
    EXPECT_TRUE(comEvents.empty());
}

TEST_F(Rs232Test, DeviceThatGoesAwayTakesItsPortAndItsLastReply) {
    qmg2sim::DeviceConfig config;
    // The port vanishes on the first command. The write itself still reports its 7 bytes, but the
    // reply is lost with the port.
    config.unplugAfterCommands = 1;
    qmg2sim::DeviceModel device(config);
    mem::AttachDevice(1, &device);
    open(1, 2400);
    EXPECT_EQ(ComWrt(1, "PC2DEV\r", 7), 7);
    EXPECT_FALSE(mem::PortOpen(1));
    mem::RunFor(5000);
    EXPECT_TRUE(comEvents.empty());

    qmg2sim::DeviceModel replacement;
    // Attaching a device to the same number makes the port usable again, unlike a plain reopen
    // after an unplug.
    mem::AttachDevice(1, &replacement); // plugged in again
    open(1, 2400);
    ComWrt(1, "VER\r", 4);
    mem::RunFor(1000);
    EXPECT_EQ(readAll(1), "2.07.013\r\n");
}

} // namespace
