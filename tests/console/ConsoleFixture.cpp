#include "ConsoleFixture.h"

#include "MemPlatform.h"
#include "console/QMGen2Main.h"
#include "testinfo/QMGen2TestInfo.h"

#include <algorithm>

namespace {

char programName[] = "QuillmereGen2";
char *programArgv[] = {programName, nullptr};

} // namespace

void ConsoleTest::SetUp() {
    mem::Reset();
    dir = std::make_unique<TestWorkDir>(true);
}

void ConsoleTest::TearDown() {
    if (started)
        QMGen2_ShutDown();
    dir.reset();
}

void ConsoleTest::startUp() {
    ASSERT_EQ(QMGen2_StartUp(1, programArgv), 1);
    started = true;
}

int ConsoleTest::runProgram() {
    return QMGen2_Main(1, programArgv);
}

void ConsoleTest::saveSetting(int item, int value) {
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(item, value, nullptr), 1);
}

int ConsoleTest::setting(int item) {
    int value = -12345;
    EXPECT_EQ(QMGEN2_Test_Info_GetItemValue(item, &value, nullptr), 1);
    return value;
}

qmg2sim::DeviceModel &ConsoleTest::attachDevice(int port, const qmg2sim::DeviceConfig &config) {
    devices.push_back(std::make_unique<qmg2sim::DeviceModel>(config));
    mem::AttachDevice(port, devices.back().get());
    return *devices.back();
}

int ConsoleTest::countCommands(const qmg2sim::DeviceModel &device, const std::string &prefix) {
    return static_cast<int>(std::count_if(device.commands().begin(), device.commands().end(),
                                          [&](const std::string &c) { return c.rfind(prefix, 0) == 0; }));
}

void ConsoleTest::press(int control) {
    mem::Press(QMGen2_PanelHandle, control);
}

std::string ConsoleTest::messages() {
    return mem::TextOf(QMGen2_PanelHandle, PANEL_MESSAGES);
}

std::string ConsoleTest::controlStates() {
    auto mode = [](int control) {
        return std::string(mem::Enabled(QMGen2_PanelHandle, control) ? "on" : "dim");
    };
    return mode(PANEL_DISCONNECT) + " " + mode(PANEL_CONNECT) + " " +
           std::to_string(mem::LedValue(QMGen2_PanelHandle, PANEL_CONNECTED_LED)) + " " +
           mode(PANEL_BLANK_CAL) + " " + mode(PANEL_SOLUTION_CAL) + " " + mode(PANEL_STOP_CAL) + " " +
           mode(PANEL_QUIT);
}
