// The serial transport: chunked reads and writes, the receive ring's
// overflow rule, and what survives a close.
#include "CommFixture.h"

#include "MemPlatform.h"
#include "comm/SerialCom.h"
#include "platform/rs232.h"
#include "platform/ui.h"

#include <vector>

using SerialComTest = CommFixture;

// One receive event reads until the port's queue is empty, at most 100 bytes at a time, so 250
// bytes take three reads.
TEST_F(SerialComTest, ReadsWaitingBytesInChunksOfAHundredInArrivalOrder) {
    openPort();
    std::string bytes;
    for (int i = 0; i < 250; ++i)
        bytes.push_back(static_cast<char>('A' + i % 26));
    mem::DeliverBytes(1, bytes, 0);
    ProcessSystemEvents();
    EXPECT_EQ(mem::ReadSizes(1), (std::vector<int>{100, 100, 50}));
    EXPECT_EQ(drainReceiveRing(), bytes);
}

// The ring has 2000 slots but holds 1999 unread bytes. When the 2000th arrives, the oldest is
// dropped, not the new one.
TEST_F(SerialComTest, FullReceiveRingKeepsTheNewest1999Bytes) {
    openPort();
    std::string bytes;
    for (int i = 0; i < 2000; ++i)
        bytes.push_back(static_cast<char>(i % 251));
    mem::DeliverBytes(1, bytes, 0);
    ProcessSystemEvents();
    std::string unread = drainReceiveRing();
    EXPECT_EQ(unread.size(), 1999u);
    EXPECT_EQ(unread, bytes.substr(1)); // the oldest byte made room
}

TEST_F(SerialComTest, GetCharOnEmptyRingLeavesItsOutByteAlone) {
    uint8_t c = 0x5A;
    EXPECT_EQ(SerialCom_GetChar(&c), -1);
    EXPECT_EQ(c, 0x5A);
}

// The 2000 bytes go through in two halves, each drained before the next, because the ring cannot
// hold them all unread. Stepping back from index 0 must land on slot 1999, not on -1.
TEST_F(SerialComTest, RestoreGetCharStepsBackAcrossTheRingStart) {
    openPort();
    // Fill the ring so that the read index sits at 0 again after 2000 reads.
    std::string first(1000, 'a'), second(1000, 'b');
    mem::DeliverBytes(1, first, 0);
    ProcessSystemEvents();
    drainReceiveRing();
    mem::DeliverBytes(1, second, 0);
    ProcessSystemEvents();
    drainReceiveRing(); // read index is now 2000 % 2000 = 0
    SerialCom_RestoreGetChar();
    uint8_t c = 0;
    ASSERT_EQ(SerialCom_GetChar(&c), 1);
    EXPECT_EQ(c, 'b'); // slot 1999 holds the last byte read
}

TEST_F(SerialComTest, CallbackWithoutReceiveBitsReadsNothing) {
    openPort();
    mem::DeliverBytes(1, "xyz", 0);
    SerialCom_Callback(1, 0x0001, nullptr); // called directly, before the platform's own event
    EXPECT_EQ(drainReceiveRing(), "");
}

TEST_F(SerialComTest, TransmitWritesChunksOfAHundred) {
    openPort();
    std::string bytes(250, 'x');
    for (char c : bytes)
        SerialCom_PutChar(static_cast<uint8_t>(c));
    SerialCom_TransmitBuffer();
    EXPECT_EQ(mem::WriteSizes(1), (std::vector<int>{100, 100, 50}));
    EXPECT_EQ(mem::WrittenBytes(1), bytes);
}

// The port accepts 10 of the first 100 bytes. The other 90 count as sent and are lost, and the
// transmit stops there. The 50 'b' bytes stay queued, and the next call sends just those.
TEST_F(SerialComTest, ShortWriteLosesItsChunkAndKeepsTheRestForLater) {
    openPort();
    for (int i = 0; i < 150; ++i)
        SerialCom_PutChar(static_cast<uint8_t>(i < 100 ? 'a' : 'b'));
    mem::SetWriteLimit(1, 10);
    SerialCom_TransmitBuffer();
    EXPECT_EQ(mem::WrittenBytes(1), std::string(10, 'a'));
    mem::SetWriteLimit(1, -1);
    SerialCom_TransmitBuffer();
    EXPECT_EQ(mem::WrittenBytes(1), std::string(10, 'a') + std::string(50, 'b'));
}

// The transmit queue does not depend on the port: bytes may be queued while it is closed, and
// opening does not clear them.
TEST_F(SerialComTest, PendingBytesWaitWhileClosedAndGoOutAfterTheNextOpen) {
    mem::AttachPort(1);
    for (char c : std::string("RS\r"))
        SerialCom_PutChar(static_cast<uint8_t>(c));
    SerialCom_TransmitBuffer(); // closed: nothing happens
    EXPECT_EQ(mem::WrittenBytes(1), "");
    ASSERT_EQ(SerialCom_Open(1, 2400), 1);
    SerialCom_TransmitBuffer();
    EXPECT_EQ(mem::WrittenBytes(1), "RS\r");
}

// Neither closing nor opening empties the receive ring, so old input can meet a new connection
// unless the caller discards it.
TEST_F(SerialComTest, UnreadBytesSurviveCloseAndReopen) {
    openPort();
    mem::DeliverBytes(1, "57\r\n", 0);
    ProcessSystemEvents();
    SerialCom_Close();
    SerialCom_Close(); // a second close does nothing
    EXPECT_FALSE(comm::PortIsOpen());
    ASSERT_EQ(SerialCom_Open(1, 2400), 1);
    EXPECT_EQ(drainReceiveRing(), "57\r\n");
}

// "COM123456" needs 10 bytes with its NUL and does not fit in 8, while "COM9999" needs exactly 8.
// Only the first gives NoName. A failed open leaves the port number at its earlier value, 1.
TEST_F(SerialComTest, OpenFailsForMissingAndBusyPortsAndChangesNothing) {
    EXPECT_EQ(SerialCom_Open(7, 2400), -1);
    EXPECT_EQ(comm::OpenPort(7, 2400), comm::PortOpen::Refused);
    mem::AttachPort(8);
    mem::SetPortBusy(8, true);
    EXPECT_EQ(SerialCom_Open(8, 2400), -1);
    EXPECT_EQ(comm::OpenPort(8, 2400), comm::PortOpen::Refused);
    EXPECT_FALSE(comm::PortIsOpen());
    EXPECT_EQ(comm::PortNumber(), 1);
    EXPECT_EQ(SerialCom_Open(123456, 2400), -1); // no "COM%d" name of 8 bytes
    EXPECT_EQ(comm::OpenPort(123456, 2400), comm::PortOpen::NoName);
    EXPECT_EQ(comm::OpenPort(9999, 2400), comm::PortOpen::Refused); // COM9999 has a name
}

// The begin index must be saved before the command is queued, since it marks where the resend
// starts. The resend also transmits, with no further call.
TEST_F(SerialComTest, ResendSendsTheLastCommandAgain) {
    openPort();
    SerialCom_SaveBeginCommandIndex();
    for (char c : std::string("GB\r"))
        SerialCom_PutChar(static_cast<uint8_t>(c));
    SerialCom_TransmitBuffer();
    SerialCom_ReSendLastCommand();
    EXPECT_EQ(mem::WrittenBytes(1), "GB\rGB\r");
}
