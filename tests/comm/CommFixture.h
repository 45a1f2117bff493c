// CommFixture.h - the device link on the in-memory platform: a panel whose
// only control is the one-second timer, COM1 open at 2400 baud.
#pragma once

#include "TestWorkDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qmg2sim {
class DeviceModel;
}

class CommFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Puts a device model behind COM1 instead of a bare line. Call before openPort.
    void attachDevice(qmg2sim::DeviceModel *device);
    void openPort(int baud = 2400);
    // Unread bytes of the receive ring, taken out.
    std::string drainReceiveRing();

    std::unique_ptr<TestWorkDir> dir;
    bool deviceAttached = false;
};
