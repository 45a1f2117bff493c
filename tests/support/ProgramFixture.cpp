/*
 * Runs the program against the in-memory platform for one test. SetUp clears the platform and
 * makes the directory, startUp brings up the panel, and the test then presses controls and reads
 * back their state through QMGen2_PanelHandle, so startUp comes before those. TearDown undoes this
 * in reverse order.
 */
#include "ProgramFixture.h"

#include "MemPlatform.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"

#include <algorithm>

namespace {

char programName[] = "QuillmereGen2";
char *argvOfProgram[] = {programName, nullptr};

} // namespace

void ProgramTest::SetUp() {
    mem::Reset();
    dir = std::make_unique<TestWorkDir>(true);
}

void ProgramTest::TearDown() {
    if (started)
        QMGen2_ShutDown();
    mem::Reset();
    dir.reset();
}

void ProgramTest::startUp() {
    // A failed assertion returns from here at once, so `started` stays false and TearDown does not
    // shut down a program that never came up.
    ASSERT_EQ(QMGen2_StartUp(programArgc(), programArgv()), 1);
    started = true;
}

int ProgramTest::programArgc() {
    return 1;
}

char **ProgramTest::programArgv() {
    return argvOfProgram;
}

qmg2sim::DeviceModel &ProgramTest::attachDevice(int port, const qmg2sim::DeviceConfig &config) {
    // Each model is held by pointer, so the address given to the platform and the returned
    // reference stay valid when the vector grows.
    devices.push_back(std::make_unique<qmg2sim::DeviceModel>(config));
    mem::AttachDevice(port, devices.back().get());
    return *devices.back();
}

int ProgramTest::countCommands(const qmg2sim::DeviceModel &device, const std::string &prefix) {
    // rfind with position 0 tries only the start of the text, so a command that holds the prefix
    // further on is not counted.
    return static_cast<int>(std::count_if(device.commands().begin(), device.commands().end(),
                                          [&](const std::string &c) { return c.rfind(prefix, 0) == 0; }));
}

void ProgramTest::press(int control) {
    mem::Press(QMGen2_PanelHandle, control);
}

void ProgramTest::typeSolutionCurrent(const std::string &text) {
    mem::SetEntryText(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT, text);
}

std::string ProgramTest::messages() const {
    return mem::TextOf(QMGen2_PanelHandle, PANEL_MESSAGES);
}

std::string ProgramTest::solutionEntry() const {
    return mem::TextOf(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT);
}

std::string ProgramTest::controlStates() const {
    auto mode = [](int control) {
        return std::string(mem::Enabled(QMGen2_PanelHandle, control) ? "on" : "dim");
    };
    return mode(PANEL_DISCONNECT) + " " + mode(PANEL_CONNECT) + " " +
           std::to_string(mem::LedValue(QMGen2_PanelHandle, PANEL_CONNECTED_LED)) + " " +
           mode(PANEL_BLANK_CAL) + " " + mode(PANEL_SOLUTION_CAL) + " " + mode(PANEL_STOP_CAL) + " " +
           mode(PANEL_QUIT);
}

int ProgramTest::blankLed() const {
    return mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED);
}

int ProgramTest::solutionLed() const {
    return mem::OnColor(QMGen2_PanelHandle, PANEL_SOLUTION_CAL_LED);
}

std::vector<std::string> ProgramTest::popups() const {
    std::vector<std::string> shown;
    // Title and text are joined by a bar, so that one string comparison checks both.
    for (const mem::PopupRecord &p : mem::Popups())
        shown.push_back(p.title + "|" + p.message);
    return shown;
}

std::string ProgramTest::settings() const {
    return dir->read(kSettingsFile);
}

void ProgramTest::writeSettings(const std::string &content) const {
    dir->write(kSettingsFile, content);
}
