// MemFixture.h - a fresh in-memory platform and working directory for each
// test, a test panel file, and callbacks that record what the platform
// called.
#pragma once

#include "TestWorkDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// IDs of the test panel "test.ui" (resource 1).
inline constexpr int kPanelId = 1;
inline constexpr int kGo = 2;         // button, callback Record
inline constexpr int kDimmed = 3;     // button, callback Record, dimmed in the file
inline constexpr int kNoCallback = 4; // button without callback
inline constexpr int kLed = 5;        // LED, on, red / 0x123456
inline constexpr int kBox = 6;        // text box "first\nsecond"
inline constexpr int kEntry = 7;      // string entry "a&b"
inline constexpr int kLabel = 8;      // text
inline constexpr int kTimer = 9;      // timer, 250 ms, callback Record
inline constexpr int kIdleTimer = 10; // timer, 100 ms, callback Record, disabled in the file
inline constexpr int kMenuBarId = 1;  // its menu bar; the menu inside it has ID 2 like kGo
inline constexpr int kMenuItem = 3;   // menu item, callback RecordMenu

// One call of a recording callback.
struct Call {
    long long atMs;
    int panelOrBar;
    int control; // control or menu item
    int event;   // 0 for menu callbacks; else EVENT_*
    int extra;   // the menu callback's panel
    bool operator==(const Call &) const = default;
};

class MemTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes test.ui (the panel above) into the working directory.
    void writeTestPanel();
    // Writes test.ui and loads its panel; fails the test when that fails.
    int loadTestPanel();

    std::unique_ptr<TestWorkDir> dir;
};

// What Record and RecordMenu were called with, in order.
std::vector<Call> &Calls();

// The test panel's .ui text.
std::string TestPanelXml();
