// The acknowledged exchange and the numeric read against the device model.
#include "CommFixture.h"

#include "MemPlatform.h"
#include "comm/DeviceCommands.h"
#include "comm/HostDevComm.h"
#include "device/DeviceModel.h"
#include "programstate/QMGen2State.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using Commands = std::vector<std::string>;

class DeviceCommandsTest : public CommFixture {
  protected:
    void start(const qmg2sim::DeviceConfig &config = {}) {
        device = std::make_unique<qmg2sim::DeviceModel>(config);
        attachDevice(device.get());
        openPort();
    }
    int countSends(const std::string &command) const {
        return static_cast<int>(std::count(device->commands().begin(), device->commands().end(), command));
    }
    std::unique_ptr<qmg2sim::DeviceModel> device;
};

TEST_F(DeviceCommandsTest, AcknowledgedAfterOneSend) {
    start();
    EXPECT_TRUE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_SDP, 2)));
    EXPECT_EQ(device->commands(), Commands{"SDP=2"});
}

TEST_F(DeviceCommandsTest, EchoLineBeforeAckStillCountsAsOneSend) {
    qmg2sim::DeviceConfig config;
    config.echoBeforeAck = true;
    start(config);
    EXPECT_TRUE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_IDP, 20)));
    EXPECT_EQ(device->commands(), Commands{"IDP=20"});
}

TEST_F(DeviceCommandsTest, SilentDeviceGetsFiveSendsThenFails) {
    qmg2sim::DeviceConfig config;
    config.silent = true;
    start(config);
    EXPECT_FALSE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_DDP, 5)));
    EXPECT_EQ(device->commands(), Commands(5, "DDP=5"));
    EXPECT_EQ(mem::NowMs(), 5 * 11000); // five first-line waits of 10 s, 11 ticks each
}

TEST_F(DeviceCommandsTest, LowerCaseAckIsNoAcknowledgement) {
    qmg2sim::DeviceConfig config;
    config.lowerCaseAck = true;
    start(config);
    EXPECT_FALSE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_SV, 1)));
    EXPECT_EQ(device->commands(), Commands(5, "SV=1"));
}

TEST_F(DeviceCommandsTest, StopDuringTheFirstWaitEndsTheExchangeWithoutFailure) {
    qmg2sim::DeviceConfig config;
    config.silent = true;
    start(config);
    mem::At(4000, [] { QMGen2_RequestStop(); });
    EXPECT_TRUE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_IDP, 20)));
    EXPECT_EQ(device->commands(), Commands{"IDP=20"});
    EXPECT_EQ(mem::NowMs(), 4000);
}

// Stop pressed at 2 s while the exchange listens past a first line that is
// no ACK (an echo, a busy word); the device says "BUSY" at 3 s and ACK at
// 4 s. A step's exchange sends once more, then ends stopped. Once SV= has
// gone out, the device saves whatever Stop does: its waits run through the
// stop and past every line, SV= goes out only once, and the ACK decides.
namespace {

struct StopWhileListeningCase {
    const char *name;
    uint8_t code;
    int payload;
    const char *firstLine;
    int sends;
    comm::Answer answer;
};

void PrintTo(const StopWhileListeningCase &c, std::ostream *os) {
    *os << c.name;
}

const StopWhileListeningCase stopWhileListeningCases[] = {
    {"StepAfterABusyWord", HOST_DEV_CMD_IDP, 20, "BUSY", 2, comm::Answer::Stopped},
    {"StepAfterItsEcho", HOST_DEV_CMD_IDP, 20, "IDP=20", 2, comm::Answer::Stopped},
    {"SaveAfterItsEcho", HOST_DEV_CMD_SV, 2, "SV=2", 1, comm::Answer::Answered},
    {"SaveAfterABusyWord", HOST_DEV_CMD_SV, 2, "BUSY", 1, comm::Answer::Answered},
};

} // namespace

class StopWhileListeningTest : public DeviceCommandsTest,
                               public ::testing::WithParamInterface<StopWhileListeningCase> {};

TEST_P(StopWhileListeningTest, EndsOnlyAStepsWaits) {
    const StopWhileListeningCase &c = GetParam();
    start();
    const std::string prefix = comm::CommandPrefix(c.code);
    device->scriptReplies(prefix, {c.firstLine});
    mem::DeliverBytes(1, "BUSY\r\n", 3000);
    mem::DeliverBytes(1, "ACK\r\n", 4000);
    mem::At(2000, [] { QMGen2_RequestStop(); });
    comm::DeviceExchange x;
    EXPECT_TRUE(comm::GoesOn(comm::AcknowledgedExchange(c.code, c.payload, &x)));
    EXPECT_EQ(x.answer, c.answer);
    EXPECT_EQ(countSends(prefix + std::to_string(c.payload)), c.sends);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopWhileListeningTest, ::testing::ValuesIn(stopWhileListeningCases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(DeviceCommandsTest, SaveWhileStoppedSendsNothing) {
    start();
    QMGen2_RequestStop();
    EXPECT_TRUE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_SV, 2)));
    EXPECT_TRUE(device->commands().empty());
}

TEST_F(DeviceCommandsTest, QuitMakesTheExchangeFail) {
    start();
    QMGen2_RequestQuit();
    EXPECT_FALSE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_SDP, 2)));
    EXPECT_EQ(device->commands(), Commands{"SDP=2"});
}

// How each line of the device is read, by exchange: only an exact "ACK"
// acknowledges, only a whole decimal integer is a reading, and a refusal or
// a line that is no reading ends the exchange at its first send.
TEST_F(DeviceCommandsTest, EachLineIsReadAsTheDeviceMeantIt) {
    struct Case {
        const char *line;
        comm::Answer ack;     // as the answer to SDP=2
        comm::Answer reading; // as the answer to RS
        uint32_t value;       // the reading when it is one
        const char *quoted;   // the deciding line as the operator reads it
    } cases[] = {
        {"ACK", comm::Answer::Answered, comm::Answer::NotAReading, 0, "ACK"},
        {"  ACK ", comm::Answer::Answered, comm::Answer::NotAReading, 0, "  ACK "},
        {"NACK", comm::Answer::Refused, comm::Answer::NotAReading, 0, "NACK"},
        {"NAK 2", comm::Answer::Refused, comm::Answer::NotAReading, 0, "NAK 2"},
        {"ERR ACK", comm::Answer::Refused, comm::Answer::NotAReading, 0, "ERR ACK"},
        {"ACKERR", comm::Answer::Refused, comm::Answer::NotAReading, 0, "ACKERR"},
        {"xACKx", comm::Answer::Refused, comm::Answer::NotAReading, 0, "xACKx"},
        {"FAIL", comm::Answer::Refused, comm::Answer::NotAReading, 0, "FAIL"},
        {"QMG2 boot", comm::Answer::Unasked, comm::Answer::Unasked, 0, "QMG2 boot"},
        {"123", comm::Answer::NotAnswered, comm::Answer::Answered, 123, ""},
        {"  57", comm::Answer::NotAnswered, comm::Answer::Answered, 57, ""},
        {"-5", comm::Answer::NotAnswered, comm::Answer::Answered, 4294967291u, ""},
        {"2147483647", comm::Answer::NotAnswered, comm::Answer::Answered, 2147483647u, ""},
        {"2147483648", comm::Answer::NotAnswered, comm::Answer::NotAReading, 0, "2147483648"},
        {"12abc", comm::Answer::NotAnswered, comm::Answer::NotAReading, 0, "12abc"},
        {"+8", comm::Answer::NotAnswered, comm::Answer::NotAReading, 0, "+8"},
        {"1.5", comm::Answer::NotAnswered, comm::Answer::NotAReading, 0, "1.5"},
        {" ", comm::Answer::NotAnswered, comm::Answer::NotAReading, 0, " "}, // a blank line
        {"ok\x01\xfe\"", comm::Answer::NotAnswered, comm::Answer::NotAReading, 0, "ok\\x01\\xFE\\\""},
    };
    start();
    for (const Case &c : cases) {
        const int sendsBefore = countSends("SDP=2");
        device->scriptReplies("SDP=", {c.line, "", "", "", ""});
        comm::DeviceExchange x;
        EXPECT_EQ(comm::AcknowledgedExchange(HOST_DEV_CMD_SDP, 2, &x), c.ack) << c.line;
        EXPECT_EQ(x.answer, c.ack) << c.line;
        const bool decided = c.ack == comm::Answer::Refused || c.ack == comm::Answer::Unasked;
        EXPECT_STREQ(x.line, decided ? c.quoted : "") << c.line;
        EXPECT_STREQ(x.command, "SDP=2");
        // A refusal is final: no second send.
        EXPECT_EQ(countSends("SDP=2") - sendsBefore, c.ack == comm::Answer::NotAnswered ? 5 : 1) << c.line;

        device->scriptRS({c.line});
        uint32_t value = 77;
        EXPECT_EQ(comm::NumericRead(HOST_DEV_CMD_RS, &value, &x), c.reading) << c.line;
        EXPECT_EQ(x.answer, c.reading) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
        EXPECT_STREQ(x.line, c.reading == comm::Answer::Answered ? "" : c.quoted) << c.line;
    }
}

TEST_F(DeviceCommandsTest, AnEchoOfTheCommandIsListenedPast) {
    start();
    uint32_t value = 77;
    device->scriptReplies("GB", {"GB\r\n57"});
    EXPECT_TRUE(comm::GoesOn(comm::NumericRead(HOST_DEV_CMD_GB, &value)));
    EXPECT_EQ(value, 57u);
    device->scriptReplies("IDP=", {"IDP=20\r\nACK"});
    EXPECT_TRUE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_IDP, 20)));
    EXPECT_EQ(device->commands(), (Commands{"GB", "IDP=20"}));
}

TEST_F(DeviceCommandsTest, QuotedLineIsCutToASensibleLength) {
    char out[comm::LINE_QUOTE_SIZE];
    comm::QuoteLine(std::string(200, 'x').append("\r\n").c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(60, 'x') + "...");
    comm::QuoteLine(std::string(80, '\x01').c_str(), out, sizeof out);
    EXPECT_LT(std::strlen(out), sizeof out);
    EXPECT_EQ(std::string(out).substr(std::strlen(out) - 3), "...");
}

TEST_F(DeviceCommandsTest, NumericReadWithoutAnyLineFailsWithZero) {
    qmg2sim::DeviceConfig config;
    config.silent = true;
    start(config);
    uint32_t value = 77;
    EXPECT_FALSE(comm::GoesOn(comm::NumericRead(HOST_DEV_CMD_GB, &value)));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(device->commands(), Commands(5, "GB"));
}

TEST_F(DeviceCommandsTest, NumericReadUnderStopSendsFiveTimesAndKeepsTheValue) {
    start();
    QMGen2_RequestStop();
    uint32_t value = 77;
    EXPECT_TRUE(comm::GoesOn(comm::NumericRead(HOST_DEV_CMD_RS, &value)));
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(device->commands(), Commands(5, "RS"));
    EXPECT_EQ(mem::NowMs(), 0);
}

// A line that answers no request fails the next exchange before its command
// goes out, and says what it was; so does a second answer that follows an
// answer to a re-send.
TEST_F(DeviceCommandsTest, LineThatAnswersNoRequestFailsTheExchange) {
    start();
    uint32_t value = 77;
    comm::DeviceExchange x;
    mem::DeliverBytes(1, "5\r\n", 0); // a stray line while idle
    mem::RunFor(1000);
    EXPECT_FALSE(comm::GoesOn(comm::NumericRead(HOST_DEV_CMD_GB, &value, &x)));
    EXPECT_EQ(x.answer, comm::Answer::Unasked);
    EXPECT_STREQ(x.line, "5");
    EXPECT_TRUE(device->commands().empty()); // never sent
    // A line begun and never ended counts as well.
    mem::DeliverBytes(1, "AC", mem::NowMs());
    mem::RunFor(1000);
    EXPECT_FALSE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_SDP, 2, &x)));
    EXPECT_EQ(x.answer, comm::Answer::Unasked);
    EXPECT_STREQ(x.line, "AC");
    // Nothing left over: the next exchange is sound.
    EXPECT_TRUE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_SDP, 2, &x)));
    EXPECT_EQ(x.answer, comm::Answer::Answered);
}

TEST_F(DeviceCommandsTest, AnswerToASendGivenUpIsNeverTakenForTheNextRequest) {
    qmg2sim::DeviceConfig config;
    config.lateReplyMs = 12000; // after the first 10 s wait, so every command is sent twice
    start(config);
    uint32_t value = 77;
    comm::DeviceExchange x;
    EXPECT_FALSE(comm::GoesOn(comm::NumericRead(HOST_DEV_CMD_RS, &value, &x)));
    EXPECT_EQ(x.answer, comm::Answer::Unasked);
    EXPECT_STREQ(x.line, "700");
    EXPECT_EQ(device->commands(), (Commands{"RS", "RS"}));
    EXPECT_FALSE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_IDP, 5, &x)));
    EXPECT_EQ(x.answer, comm::Answer::Unasked);
    EXPECT_STREQ(x.line, "ACK");
}

TEST_F(DeviceCommandsTest, SaveOverALinkLostBeforeItsAnswerIsUnknown) {
    qmg2sim::DeviceConfig config;
    config.unplugOnSave = true;
    start(config);
    comm::DeviceExchange x;
    EXPECT_FALSE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_SV, 2, &x)));
    EXPECT_EQ(x.answer, comm::Answer::LinkLost);
    EXPECT_EQ(device->savedSV(), 2);
    EXPECT_EQ(countSends("SV=2"), 1); // nobody to send it to again
    // A save that never reached the device is no unknown: it was not sent.
    EXPECT_FALSE(comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_SV, 2, &x)));
    EXPECT_EQ(x.answer, comm::Answer::NotAnswered);
}
