// FaultFixture.h - the whole program on the in-memory platform, in a fresh
// working directory with the real resource files, for the fault scenarios:
// device models with faults behind its COM ports, and what the operator
// sees, what the settings file holds and what the device saved afterwards.
#pragma once

#include "TestWorkDir.h"
#include "sim/DeviceModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Commands = std::vector<std::string>;

inline constexpr char kSettingsFile[] = "QMGEN2_Test_Info.txt";

class FaultTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Start-up (the panel is up, no event loop runs); shutdown follows in TearDown.
    void startUp();
    // A device model behind COM<port>; it lives until the test ends.
    qmg2sim::DeviceModel &attach(int port, const qmg2sim::DeviceConfig &config = {});

    // The operator. Each press runs its whole callback (a search, a
    // calibration) in virtual time before it returns.
    void press(int control);
    void typeSolutionCurrent(const std::string &text);

    // What the operator sees.
    std::string messages() const;
    std::string solutionEntry() const;
    // "Disconnect Connect Led Blank Solution Stop Quit", e.g. "dim on 0 dim dim dim on".
    std::string controlStates() const;
    int blankLed() const;    // on-colour of the blank indicator
    int solutionLed() const; // on-colour of the solution indicator
    // The popups shown, "title|text" each.
    std::vector<std::string> popups() const;

    // The settings file on disk ("" when missing).
    std::string settings() const;
    void writeSettings(const std::string &content) const;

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
inline const std::string kNotConnected = "dim on 0 dim dim dim on";
inline const std::string kConnected = "on dim 1 on on dim on";
inline const std::string kCalibrationEnded = "on dim 1 on on dim on";

inline constexpr char kConnectedText[] = "Device is now connected";
inline constexpr char kConnectFailedText[] = "Error: Unable to connect to a device.";
inline constexpr char kCommFailureText[] = "Unable to communicate with QMG2 device.";
inline constexpr char kRsFailureText[] = "Unable to communicate with QM2 device.";
inline constexpr char kBlankDoneText[] = "Blank Calibration was done successfully.";
inline constexpr char kSolutionDoneText[] = "Solution Calibration was done successfully.";
