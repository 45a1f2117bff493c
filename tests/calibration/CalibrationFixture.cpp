#include "CalibrationFixture.h"

#include "MemPlatform.h"
#include "console/QMGen2Connection.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"
#include "testinfo/QMGen2TestInfo.h"

#include <algorithm>

namespace {

char programName[] = "QuillmereGen2";
char *programArgv[] = {programName, nullptr};

} // namespace

void CalibrationTest::SetUp() {
    mem::Reset();
    dir = std::make_unique<TestWorkDir>(true);
}

void CalibrationTest::TearDown() {
    if (started)
        QMGen2_ShutDown();
    mem::Reset(); // drops scheduled actions that refer to this fixture
    dir.reset();
}

void CalibrationTest::startUp() {
    ASSERT_EQ(QMGen2_StartUp(1, programArgv), 1);
    started = true;
}

void CalibrationTest::connect(const qmg2sim::DeviceConfig &config) {
    device = std::make_unique<qmg2sim::DeviceModel>(config);
    mem::AttachDevice(1, device.get());
    ASSERT_NO_FATAL_FAILURE(startUp());
    ConnectToDeviceButtonCallback(QMGen2_PanelHandle, PANEL_CONNECT, EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(QMGen2_DeviceConnected, 1);
    ASSERT_EQ(device->commands(), (Commands{"PC2DEV", "VER"}));
    connectCommands = device->commands().size();
}

void CalibrationTest::press(int control) {
    mem::Press(QMGen2_PanelHandle, control);
}

void CalibrationTest::typeSolutionCurrent(const std::string &text) {
    mem::SetEntryText(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT, text);
}

Commands CalibrationTest::sentSinceConnect() const {
    return Commands(device->commands().begin() + static_cast<long>(connectCommands),
                    device->commands().end());
}

std::string CalibrationTest::messages() const {
    return mem::TextOf(QMGen2_PanelHandle, PANEL_MESSAGES);
}

std::string CalibrationTest::solutionEntry() const {
    return mem::TextOf(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT);
}

std::string CalibrationTest::controlStates() const {
    auto mode = [](int control) {
        return std::string(mem::Enabled(QMGen2_PanelHandle, control) ? "on" : "dim");
    };
    return mode(PANEL_DISCONNECT) + " " + mode(PANEL_CONNECT) + " " +
           std::to_string(mem::LedValue(QMGen2_PanelHandle, PANEL_CONNECTED_LED)) + " " +
           mode(PANEL_BLANK_CAL) + " " + mode(PANEL_SOLUTION_CAL) + " " + mode(PANEL_STOP_CAL) + " " +
           mode(PANEL_QUIT);
}

std::string CalibrationTest::storedSolutionCurrentText() const {
    const std::string content = dir->read("QMGEN2_Test_Info.txt");
    const std::string key = "Solution Current (mA): ";
    const size_t begin = content.find(key);
    if (begin == std::string::npos)
        return "(no line)";
    const size_t value = begin + key.size();
    return content.substr(value, content.find("\r\n", value) - value);
}

void CalibrationTest::pressStopAfter(const std::string &command, long long delayMs,
                                     std::function<void()> observe) {
    stopPoll = [this, command, delayMs, observe] {
        const Commands &seen = device->commands();
        if (std::find(seen.begin() + static_cast<long>(connectCommands), seen.end(), command) == seen.end()) {
            mem::At(mem::NowMs() + 100, [this] { stopPoll(); });
            return;
        }
        mem::At(mem::NowMs() + delayMs, [this, observe] {
            press(PANEL_STOP_CAL);
            if (observe)
                observe();
        });
    };
    mem::At(mem::NowMs(), [this] { stopPoll(); });
}
