/*
 * Runs the whole program on the in-memory platform, one test at a time. SetUp clears the platform
 * and makes a work directory, startUp starts the program, and attach puts a device model behind a
 * port. Tests then act through the panel handle and read back texts, control states, popups and
 * the settings file.
 */
#include "FaultFixture.h"

#include "MemPlatform.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"

namespace {

char programName[] = "QuillmereGen2";
char *programArgv[] = {programName, nullptr};

} // namespace

void FaultTest::SetUp() {
    mem::Reset();
    dir = std::make_unique<TestWorkDir>(true);
}

void FaultTest::TearDown() {
    if (started)
        QMGen2_ShutDown();
    mem::Reset(); // drops scheduled actions that refer to this test
    dir.reset();
}

void FaultTest::startUp() {
    // A failed assertion returns at once, so started stays false and TearDown skips the shutdown.
    ASSERT_EQ(QMGen2_StartUp(1, programArgv), 1);
    started = true;
}

qmg2sim::DeviceModel &FaultTest::attach(int port, const qmg2sim::DeviceConfig &config) {
    // Held by pointer, so the returned reference and the address given to the platform stay valid
    // when more devices are attached.
    devices.push_back(std::make_unique<qmg2sim::DeviceModel>(config));
    mem::AttachDevice(port, devices.back().get());
    return *devices.back();
}

void FaultTest::press(int control) {
    mem::Press(QMGen2_PanelHandle, control);
}

void FaultTest::typeSolutionCurrent(const std::string &text) {
    mem::SetEntryText(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT, text);
}

std::string FaultTest::messages() const {
    return mem::TextOf(QMGen2_PanelHandle, PANEL_MESSAGES);
}

std::string FaultTest::solutionEntry() const {
    return mem::TextOf(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT);
}

std::string FaultTest::controlStates() const {
    auto mode = [](int control) {
        return std::string(mem::Enabled(QMGen2_PanelHandle, control) ? "on" : "dim");
    };
    // With Connect and Stop dimmed, the other buttons enabled and the LED at 1, this gives "on dim
    // 1 on on dim on".
    return mode(PANEL_DISCONNECT) + " " + mode(PANEL_CONNECT) + " " +
           std::to_string(mem::LedValue(QMGen2_PanelHandle, PANEL_CONNECTED_LED)) + " " +
           mode(PANEL_BLANK_CAL) + " " + mode(PANEL_SOLUTION_CAL) + " " + mode(PANEL_STOP_CAL) + " " +
           mode(PANEL_QUIT);
}

int FaultTest::blankLed() const {
    return mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED);
}

int FaultTest::solutionLed() const {
    return mem::OnColor(QMGen2_PanelHandle, PANEL_SOLUTION_CAL_LED);
}

std::vector<std::string> FaultTest::popups() const {
    std::vector<std::string> shown;
    for (const mem::PopupRecord &p : mem::Popups())
        shown.push_back(p.title + "|" + p.message);
    return shown;
}

std::string FaultTest::settings() const {
    return dir->read(kSettingsFile);
}

void FaultTest::writeSettings(const std::string &content) const {
    dir->write(kSettingsFile, content);
}
