// The acknowledged exchange and the numeric read against the device model.
#include "CommFixture.h"

#include "MemPlatform.h"
#include "comm/DeviceCommands.h"
#include "comm/HostDevComm.h"
#include "programstate/QMGen2State.h"
#include "device/DeviceModel.h"

#include <algorithm>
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

TEST_F(DeviceCommandsTest, StopDuringFurtherWaitsSendsOnceMoreThenEnds) {
    start();
    device->scriptReplies("IDP=", {"BUSY"});
    mem::At(2000, [] { QMGen2_RequestStop(); });
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_IDP, 20), 1);
    EXPECT_EQ(device->commands(), Commands(2, "IDP=20"));
}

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

TEST_F(DeviceCommandsTest, NumericReadTakesTheLeadingNumberOfTheFirstLine) {
    struct Case {
        const char *line;
        uint32_t value;
    } cases[] = {
        {"123", 123},        {"  57", 57},
        {"+8", 8},           {"-5", 4294967291u},
        {"672 counts", 672}, {"99999999999", 2147483647u}, // saturates instead of overflowing
    };
    start();
    for (const Case &c : cases) {
        device->scriptRS({c.line});
        uint32_t value = 77;
        EXPECT_EQ(DEVICE_NumericRead(HOST_DEV_CMD_RS, &value), 1) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

TEST_F(DeviceCommandsTest, NumericReadListensPastLinesWithoutANumber) {
    start();
    uint32_t value = 77;
    // A late ACK, then the number: taken without a second send.
    device->scriptReplies("GB", {"ACK\r\n57"});
    EXPECT_EQ(DEVICE_NumericRead(HOST_DEV_CMD_GB, &value), 1);
    EXPECT_EQ(value, 57u);
    EXPECT_EQ(device->commands(), Commands{"GB"});
    // No number follows: the further waits end at their first silence, and
    // the next send gets the reading.
    device->scriptRS({"ACK"});
    EXPECT_EQ(DEVICE_NumericRead(HOST_DEV_CMD_RS, &value), 1);
    EXPECT_EQ(value, 700u);
    EXPECT_EQ(device->commands(), (Commands{"GB", "RS", "RS"}));
    // Only lines without a number: five sends, then a failure.
    device->scriptRS({"x", "x", "x", "x", "x"});
    EXPECT_EQ(DEVICE_NumericRead(HOST_DEV_CMD_RS, &value), -1);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(device->commands().size(), 8u);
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

TEST_F(DeviceCommandsTest, LineReceivedBeforeARequestIsNeverItsAnswer) {
    start();
    uint32_t value = 77;
    mem::DeliverBytes(1, "5\r\n", 0); // a stray line while idle
    mem::RunFor(1000);
    EXPECT_EQ(DEVICE_NumericRead(HOST_DEV_CMD_GB, &value), 1);
    EXPECT_EQ(value, 25u);
    EXPECT_EQ(device->commands(), Commands{"GB"});
    // An ACK left over (the second copy of a doubled reply) does not
    // acknowledge a command that the device never answers.
    mem::DeliverBytes(1, "ACK\r\n", mem::NowMs());
    mem::RunFor(1000);
    device->scriptReplies("SDP=", {"", "", "", "", ""});
    EXPECT_EQ(DEVICE_AcknowledgedExchange(HOST_DEV_CMD_SDP, 2), -1);
    EXPECT_EQ(countSends("SDP=2"), 5);
}

TEST_F(DeviceCommandsTest, LateAnswerToTheFirstSendStillCountsForItsReSend) {
    qmg2sim::DeviceConfig config;
    config.lateReplyMs = 12000; // after the first 10 s wait
    start(config);
    uint32_t value = 77;
    EXPECT_EQ(DEVICE_NumericRead(HOST_DEV_CMD_RS, &value), 1);
    EXPECT_EQ(value, 700u);
    EXPECT_EQ(device->commands(), (Commands{"RS", "RS"}));
    EXPECT_LT(mem::NowMs(), 13000); // the first send's answer, not the second's
}
