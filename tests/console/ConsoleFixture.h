// ConsoleFixture.h - the program on the in-memory platform, in a fresh
// working directory with the real resource files, and device models behind
// its COM ports.
#pragma once

#include "TestWorkDir.h"
#include "platform/ui.h"
#include "sim/DeviceModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs start-up (the panel is up, no event loop runs); shutdown follows in TearDown.
    void startUp();
    // The whole program, QMGen2_Main, with actions scheduled beforehand (mem::At).
    int runProgram();

    // Settings file items, through the settings module.
    void saveSetting(int item, int value);
    int setting(int item);

    // A device model behind COM<port>; it lives until the test ends.
    qmg2sim::DeviceModel &attachDevice(int port, const qmg2sim::DeviceConfig &config = {});
    // Commands the device received that begin with `prefix`.
    static int countCommands(const qmg2sim::DeviceModel &device, const std::string &prefix);

    // The operator's actions on the main panel.
    void press(int control);
    std::string messages();
    // The main panel's controls as the operator sees them, one word each:
    // "Disconnect Connect Led Blank Solution Stop Quit", e.g.
    // "dim on 0 dim dim dim on" (LED value 0 or 1).
    std::string controlStates();

    std::unique_ptr<TestWorkDir> dir;
    std::vector<std::unique_ptr<qmg2sim::DeviceModel>> devices;
    bool started = false;
};

// Names parameterised cases after their `name` field.
struct NamedCase {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P> &p) const {
        return p.param.name;
    }
};
inline constexpr NamedCase ParamName{};

// Rows of the main panel's control table, in controlStates() form.
inline const std::string kStartUpState = "dim on 0 dim dim dim on";
inline const std::string kSearchingState = "dim dim 0 dim dim dim on";
inline const std::string kConnectedState = "on dim 1 on on dim on";
inline const std::string kNotConnectedState = "dim on 0 dim dim dim on";
