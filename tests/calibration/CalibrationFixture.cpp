/*
 * Drives the program through its own callbacks against a simulated device, keeping the command
 * count at connection so later checks see only what a calibration sent. Stop presses are scheduled
 * in virtual time, so they land while a run is in progress.
 */
#include "CalibrationFixture.h"

#include "MemPlatform.h"
#include "console/QMGen2Connection.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"

#include <algorithm>

void CalibrationTest::connect(const qmg2sim::DeviceConfig &config) {
    device = &attachDevice(1, config);
    ASSERT_NO_FATAL_FAILURE(startUp());
    ConnectToDeviceButtonCallback(QMGen2_PanelHandle, PANEL_CONNECT, EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(QMGen2_DeviceConnected, 1);
    ASSERT_EQ(device->commands(), (Commands{"PC2DEV", "VER"}));
    connectCommands = device->commands().size();
}

Commands CalibrationTest::sentSinceConnect() const {
    return Commands(device->commands().begin() + static_cast<long>(connectCommands),
                    device->commands().end());
}

std::string CalibrationTest::storedSolutionCurrentText() const {
    const std::string content = dir->read(kSettingsFile);
    const std::string key = "Solution Current (mA): ";
    const size_t begin = content.find(key);
    if (begin == std::string::npos)
        return "(no line)";
    const size_t value = begin + key.size();
    // Without a closing "\r\n", find gives npos and the count becomes huge; substr then clamps it
    // to the end of the text.
    return content.substr(value, content.find("\r\n", value) - value);
}

void CalibrationTest::pressStopAfter(const std::string &command, long long delayMs,
                                     std::function<void()> observe, int occurrence) {
    // Kept in a member so that each poll can schedule the next. It reads device and
    // connectCommands when it fires, so it can be armed before connect, as long as device is set
    // by the first poll.
    stopPoll = [this, command, delayMs, observe, occurrence] {
        const Commands &seen = device->commands();
        if (std::count(seen.begin() + static_cast<long>(connectCommands), seen.end(), command) < occurrence) {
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
