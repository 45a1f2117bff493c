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
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_SDP, 2), 1);
    EXPECT_EQ(device->commands(), Commands{"SDP=2"});
}

TEST_F(DeviceCommandsTest, EchoLineBeforeAckStillCountsAsOneSend) {
    qmg2sim::DeviceConfig config;
    config.echoBeforeAck = true;
    start(config);
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_IDP, 20), 1);
    EXPECT_EQ(device->commands(), Commands{"IDP=20"});
}

TEST_F(DeviceCommandsTest, SilentDeviceGetsFiveSendsThenFails) {
    qmg2sim::DeviceConfig config;
    config.silent = true;
    start(config);
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_DDP, 5), -1);
    EXPECT_EQ(device->commands(), Commands(5, "DDP=5"));
    EXPECT_EQ(mem::NowMs(), 5 * 11000); // five first-line waits of 10 s, 11 ticks each
}

TEST_F(DeviceCommandsTest, LowerCaseAckIsNoAcknowledgement) {
    qmg2sim::DeviceConfig config;
    config.lowerCaseAck = true;
    start(config);
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_SV, 1), -1);
    EXPECT_EQ(device->commands(), Commands(5, "SV=1"));
}

TEST_F(DeviceCommandsTest, StopDuringTheFirstWaitEndsTheExchangeWithoutFailure) {
    qmg2sim::DeviceConfig config;
    config.silent = true;
    start(config);
    mem::At(4000, [] { QMGen2_RequestStop(); });
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_IDP, 20), 1);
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
    DeviceAnswer answer;
};

void PrintTo(const StopWhileListeningCase &c, std::ostream *os) {
    *os << c.name;
}

const StopWhileListeningCase stopWhileListeningCases[] = {
    {"StepAfterABusyWord", HOST_DEV_CMD_IDP, 20, "BUSY", 2, DEVICE_STOPPED},
    {"StepAfterItsEcho", HOST_DEV_CMD_IDP, 20, "IDP=20", 2, DEVICE_STOPPED},
    {"SaveAfterItsEcho", HOST_DEV_CMD_SV, 2, "SV=2", 1, DEVICE_ANSWERED},
    {"SaveAfterABusyWord", HOST_DEV_CMD_SV, 2, "BUSY", 1, DEVICE_ANSWERED},
};

} // namespace

class StopWhileListeningTest : public DeviceCommandsTest,
                               public ::testing::WithParamInterface<StopWhileListeningCase> {};

TEST_P(StopWhileListeningTest, EndsOnlyAStepsWaits) {
    const StopWhileListeningCase &c = GetParam();
    start();
    const std::string prefix = HOST_DEV_COMM_CommandPrefix(c.code);
    device->scriptReplies(prefix, {c.firstLine});
    mem::DeliverBytes(1, "BUSY\r\n", 3000);
    mem::DeliverBytes(1, "ACK\r\n", 4000);
    mem::At(2000, [] { QMGen2_RequestStop(); });
    DeviceExchange x;
    EXPECT_EQ(DEVICE_AcknowledgedExchange(c.code, c.payload, &x), 1);
    EXPECT_EQ(x.answer, c.answer);
    EXPECT_EQ(countSends(prefix + std::to_string(c.payload)), c.sends);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopWhileListeningTest, ::testing::ValuesIn(stopWhileListeningCases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(DeviceCommandsTest, SaveWhileStoppedSendsNothing) {
    start();
    QMGen2_RequestStop();
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_SV, 2), 1);
    EXPECT_TRUE(device->commands().empty());
}

TEST_F(DeviceCommandsTest, QuitMakesTheExchangeFail) {
    start();
    QMGen2_RequestQuit();
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_SDP, 2), -1);
    EXPECT_EQ(device->commands(), Commands{"SDP=2"});
}

// How each line of the device is read, by exchange: only an exact "ACK"
// acknowledges, only a whole decimal integer is a reading, and a refusal or
// a line that is no reading ends the exchange at its first send.
TEST_F(DeviceCommandsTest, EachLineIsReadAsTheDeviceMeantIt) {
    struct Case {
        const char *line;
        DeviceAnswer ack;     // as the answer to SDP=2
        DeviceAnswer reading; // as the answer to RS
        uint32_t value;       // the reading when it is one
        const char *quoted;   // the deciding line as the operator reads it
    } cases[] = {
        {"ACK", DEVICE_ANSWERED, DEVICE_NOT_A_READING, 0, "ACK"},
        {"  ACK ", DEVICE_ANSWERED, DEVICE_NOT_A_READING, 0, "  ACK "},
        {"NACK", DEVICE_REFUSED, DEVICE_NOT_A_READING, 0, "NACK"},
        {"NAK 2", DEVICE_REFUSED, DEVICE_NOT_A_READING, 0, "NAK 2"},
        {"ERR ACK", DEVICE_REFUSED, DEVICE_NOT_A_READING, 0, "ERR ACK"},
        {"ACKERR", DEVICE_REFUSED, DEVICE_NOT_A_READING, 0, "ACKERR"},
        {"xACKx", DEVICE_REFUSED, DEVICE_NOT_A_READING, 0, "xACKx"},
        {"FAIL", DEVICE_REFUSED, DEVICE_NOT_A_READING, 0, "FAIL"},
        {"QMG2 boot", DEVICE_UNASKED, DEVICE_UNASKED, 0, "QMG2 boot"},
        {"123", DEVICE_NOT_ANSWERED, DEVICE_ANSWERED, 123, ""},
        {"  57", DEVICE_NOT_ANSWERED, DEVICE_ANSWERED, 57, ""},
        {"-5", DEVICE_NOT_ANSWERED, DEVICE_ANSWERED, 4294967291u, ""},
        {"2147483647", DEVICE_NOT_ANSWERED, DEVICE_ANSWERED, 2147483647u, ""},
        {"2147483648", DEVICE_NOT_ANSWERED, DEVICE_NOT_A_READING, 0, "2147483648"},
        {"12abc", DEVICE_NOT_ANSWERED, DEVICE_NOT_A_READING, 0, "12abc"},
        {"+8", DEVICE_NOT_ANSWERED, DEVICE_NOT_A_READING, 0, "+8"},
        {"1.5", DEVICE_NOT_ANSWERED, DEVICE_NOT_A_READING, 0, "1.5"},
        {" ", DEVICE_NOT_ANSWERED, DEVICE_NOT_A_READING, 0, " "}, // a blank line
        {"ok\x01\xfe\"", DEVICE_NOT_ANSWERED, DEVICE_NOT_A_READING, 0, "ok\\x01\\xFE\\\""},
    };
    start();
    for (const Case &c : cases) {
        const int sendsBefore = countSends("SDP=2");
        device->scriptReplies("SDP=", {c.line, "", "", "", ""});
        DeviceExchange x;
        DEVICE_AcknowledgedExchange(HOST_DEV_CMD_SDP, 2, &x);
        EXPECT_EQ(x.answer, c.ack) << c.line;
        const bool decided = c.ack == DEVICE_REFUSED || c.ack == DEVICE_UNASKED;
        EXPECT_STREQ(x.line, decided ? c.quoted : "") << c.line;
        EXPECT_STREQ(x.command, "SDP=2");
        // A refusal is final: no second send.
        EXPECT_EQ(countSends("SDP=2") - sendsBefore, c.ack == DEVICE_NOT_ANSWERED ? 5 : 1) << c.line;

        device->scriptRS({c.line});
        uint32_t value = 77;
        const int result = DEVICE_NumericRead(HOST_DEV_CMD_RS, &value, &x);
        EXPECT_EQ(x.answer, c.reading) << c.line;
        EXPECT_EQ(result, c.reading == DEVICE_ANSWERED ? 1 : -1) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
        EXPECT_STREQ(x.line, c.reading == DEVICE_ANSWERED ? "" : c.quoted) << c.line;
    }
}

TEST_F(DeviceCommandsTest, AnEchoOfTheCommandIsListenedPast) {
    start();
    uint32_t value = 77;
    device->scriptReplies("GB", {"GB\r\n57"});
    EXPECT_EQ(DEVICE_NumericRead(HOST_DEV_CMD_GB, &value), 1);
    EXPECT_EQ(value, 57u);
    device->scriptReplies("IDP=", {"IDP=20\r\nACK"});
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_IDP, 20), 1);
    EXPECT_EQ(device->commands(), (Commands{"GB", "IDP=20"}));
}

TEST_F(DeviceCommandsTest, QuotedLineIsCutToASensibleLength) {
    char out[DEVICE_LINE_QUOTE_SIZE];
    DEVICE_QuoteLine(std::string(200, 'x').append("\r\n").c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(60, 'x') + "...");
    DEVICE_QuoteLine(std::string(80, '\x01').c_str(), out, sizeof out);
    EXPECT_LT(std::strlen(out), sizeof out);
    EXPECT_EQ(std::string(out).substr(std::strlen(out) - 3), "...");
}

TEST_F(DeviceCommandsTest, NumericReadWithoutAnyLineFailsWithZero) {
    qmg2sim::DeviceConfig config;
    config.silent = true;
    start(config);
    uint32_t value = 77;
    EXPECT_EQ(DEVICE_NumericRead(HOST_DEV_CMD_GB, &value), -1);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(device->commands(), Commands(5, "GB"));
}

TEST_F(DeviceCommandsTest, NumericReadUnderStopSendsFiveTimesAndKeepsTheValue) {
    start();
    QMGen2_RequestStop();
    uint32_t value = 77;
    EXPECT_EQ(DEVICE_NumericRead(HOST_DEV_CMD_RS, &value), 1);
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
    DeviceExchange x;
    mem::DeliverBytes(1, "5\r\n", 0); // a stray line while idle
    mem::RunFor(1000);
    EXPECT_EQ(DEVICE_NumericRead(HOST_DEV_CMD_GB, &value, &x), -1);
    EXPECT_EQ(x.answer, DEVICE_UNASKED);
    EXPECT_STREQ(x.line, "5");
    EXPECT_TRUE(device->commands().empty()); // never sent
    // A line begun and never ended counts as well.
    mem::DeliverBytes(1, "AC", mem::NowMs());
    mem::RunFor(1000);
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_SDP, 2, &x), -1);
    EXPECT_EQ(x.answer, DEVICE_UNASKED);
    EXPECT_STREQ(x.line, "AC");
    // Nothing left over: the next exchange is sound.
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_SDP, 2, &x), 1);
    EXPECT_EQ(x.answer, DEVICE_ANSWERED);
}

TEST_F(DeviceCommandsTest, AnswerToASendGivenUpIsNeverTakenForTheNextRequest) {
    qmg2sim::DeviceConfig config;
    config.lateReplyMs = 12000; // after the first 10 s wait, so every command is sent twice
    start(config);
    uint32_t value = 77;
    DeviceExchange x;
    EXPECT_EQ(DEVICE_NumericRead(HOST_DEV_CMD_RS, &value, &x), -1);
    EXPECT_EQ(x.answer, DEVICE_UNASKED);
    EXPECT_STREQ(x.line, "700");
    EXPECT_EQ(device->commands(), (Commands{"RS", "RS"}));
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_IDP, 5, &x), -1);
    EXPECT_EQ(x.answer, DEVICE_UNASKED);
    EXPECT_STREQ(x.line, "ACK");
}

TEST_F(DeviceCommandsTest, SaveOverALinkLostBeforeItsAnswerIsUnknown) {
    qmg2sim::DeviceConfig config;
    config.unplugOnSave = true;
    start(config);
    DeviceExchange x;
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_SV, 2, &x), -1);
    EXPECT_EQ(x.answer, DEVICE_LINK_LOST);
    EXPECT_EQ(device->savedSV(), 2);
    EXPECT_EQ(countSends("SV=2"), 1); // nobody to send it to again
    // A save that never reached the device is no unknown: it was not sent.
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_SV, 2, &x), -1);
    EXPECT_EQ(x.answer, DEVICE_NOT_ANSWERED);
}
