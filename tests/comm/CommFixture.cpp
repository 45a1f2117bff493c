/*
 * Resets the in-memory platform and starts the tick panel for each test, opens COM1 on demand, and
 * closes the port before the work directory is removed.
 */
#include "CommFixture.h"

#include "MemPlatform.h"
#include "TickPanel.h"
#include "comm/SerialCom.h"

void CommFixture::SetUp() {
    mem::Reset();
    dir = std::make_unique<TestWorkDir>();
    dir->write("tick.uir", TickPanelResource());
    ASSERT_GT(StartTickPanel("tick.uir"), 0);
}

void CommFixture::TearDown() {
    SerialCom_Close();
    dir.reset();
}

void CommFixture::attachDevice(qmg2sim::DeviceModel *device) {
    mem::AttachDevice(1, device);
    deviceAttached = true;
}

void CommFixture::openPort(int baud) {
    // Without an earlier attachDevice, COM1 gets a bare line to open.
    if (!deviceAttached)
        mem::AttachPort(1);
    ASSERT_EQ(SerialCom_Open(1, baud), 1);
}

std::string CommFixture::drainReceiveRing() {
    std::string out;
    uint8_t c;
    while (SerialCom_GetChar(&c) == 1)
        out.push_back(static_cast<char>(c));
    return out;
}
