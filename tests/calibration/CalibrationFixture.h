// CalibrationFixture.h - the program on the in-memory platform, started and
// connected through its own callbacks to a device model on COM1, ready for a
// calibration button to be pressed.
#pragma once

#include "TestWorkDir.h"
#include "sim/DeviceModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using Commands = std::vector<std::string>;

class CalibrationTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Start-up without a device (the settings file as the test left it).
    void startUp();
    // Start-up with `config` behind COM1, then Connect; asserts the connection.
    void connect(const qmg2sim::DeviceConfig &config = {});

    void press(int control);
    void typeSolutionCurrent(const std::string &text);
    // Commands the device received since the connection was made.
    Commands sentSinceConnect() const;
    std::string messages() const;
    std::string solutionEntry() const;
    // "Disconnect Connect Led Blank Solution Stop Quit", e.g. "dim dim 1 dim dim on dim".
    std::string controlStates() const;
    // The value text of the settings file's solution current line ("14.899000").
    std::string storedSolutionCurrentText() const;

    // Presses Stop `delayMs` after the device has received `command`
    // (checked every 100 ms of virtual time). `observe` runs right after the press.
    void pressStopAfter(const std::string &command, long long delayMs, std::function<void()> observe = {});

    std::unique_ptr<TestWorkDir> dir;
    std::unique_ptr<qmg2sim::DeviceModel> device;
    size_t connectCommands = 0;
    bool started = false;

  private:
    std::function<void()> stopPoll;
};

// Rows of the control table with the device connected.
inline const std::string kCalibrationRunning = "dim dim 1 dim dim on dim";
inline const std::string kStopPressed = "dim dim 1 dim dim dim dim";
inline const std::string kCalibrationEnded = "on dim 1 on on dim on";
