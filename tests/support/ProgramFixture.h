// ProgramFixture.h - the program on the in-memory platform, in a fresh
// working directory with the real resource files, device models behind its
// COM ports, and what the operator sees. The suites derive their fixtures
// from ProgramTest.
#pragma once

#include "ProgramTexts.h"
#include "TestWorkDir.h"
#include "platform/ui.h"
#include "device/DeviceModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using Commands = std::vector<std::string>;

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override;
    // Shuts the program down if startUp ran, drops scheduled actions that
    // refer to the test, removes the directory.
    void TearDown() override;

    // Start-up (the panel is up, no event loop runs); asserts it succeeded.
    void startUp();
    // The program's argc/argv ("QuillmereGen2").
    static int programArgc();
    static char **programArgv();

    // A device model behind COM<port>; it lives until the test ends.
    qmg2sim::DeviceModel &attachDevice(int port, const qmg2sim::DeviceConfig &config = {});
    // Commands the device received that begin with `prefix`.
    static int countCommands(const qmg2sim::DeviceModel &device, const std::string &prefix);

    // The operator. Each press runs its whole callback (a search, a
    // calibration) in virtual time before it returns.
    void press(int control);
    void typeSolutionCurrent(const std::string &text);

    // What the operator sees.
    std::string messages() const;
    std::string solutionEntry() const;
    // The main panel's controls, one word each, in the form of ProgramTexts.h.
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

namespace programtest {
// Parameters with a `name` show as it in listings and failure messages.
template <typename Case>
requires requires(const Case &c, std::ostream &os) {
    os << c.name;
}
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}
} // namespace programtest
using programtest::PrintTo; // for cases in the global namespace
namespace {
using programtest::PrintTo; // for cases in a test file's unnamed namespace
} // namespace
