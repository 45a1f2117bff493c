// CalibrationFixture.h - the program on the in-memory platform (ProgramTest),
// started and connected through its own callbacks to a device model on COM1,
// ready for a calibration button to be pressed.
#pragma once

#include "ProgramFixture.h"

#include <functional>

// Command lists put together: a followed by b; c n times over.
inline Commands operator+(Commands a, const Commands &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Commands times(int n, const Commands &c) {
    Commands out;
    for (int i = 0; i < n; ++i)
        out = out + c;
    return out;
}

class CalibrationTest : public ProgramTest {
  protected:
    // Start-up with `config` behind COM1, then Connect; asserts the connection.
    void connect(const qmg2sim::DeviceConfig &config = {});

    // Commands the device received since the connection was made.
    Commands sentSinceConnect() const;
    // The value text of the settings file's solution current line ("14.899000").
    std::string storedSolutionCurrentText() const;

    // Presses Stop `delayMs` after the device has received `command` for the
    // `occurrence`-th time since the connection (checked every 100 ms of
    // virtual time). `observe` runs right after the press.
    void pressStopAfter(const std::string &command, long long delayMs, std::function<void()> observe = {},
                        int occurrence = 1);

    qmg2sim::DeviceModel *device = nullptr; // the one on COM1, once connect ran
    size_t connectCommands = 0;

  private:
    std::function<void()> stopPoll;
};
