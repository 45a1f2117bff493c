// PanelFixture.h - the real resource files loaded through the platform API,
// with a callback table whose functions record every call.
#pragma once

#include "TestWorkDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class QWidget;

// One callback call. Control callbacks: a = panel, b = control, c = event.
// Menu callbacks: a = menu bar, b = menu item, c = panel.
struct CallRecord {
    std::string name;
    int a;
    int b;
    int c;
};

class PanelFixture : public ::testing::Test {
  protected:
    PanelFixture();
    ~PanelFixture() override;

    // LoadPanel from the working directory; the fixture discards it at the end.
    int load(const char *fileName, int resourceId = 1);
    // A copy of a resource with `from` replaced by `to` (first occurrence),
    // saved under `newName`.
    void writeVariant(const char *fileName, const std::string &from, const std::string &to,
                      const std::string &newName);

    static std::vector<CallRecord> &calls();
    // Runs after each recorded call (from inside the callback).
    static std::function<void(const CallRecord &)> &onCall;
    static int countOf(const std::string &name);
    static void useFullCallbackTable();
    static void useControlCallbacksOnly(); // the menu callbacks are missing

    QWidget *control(int panel, int id);

    TestWorkDir dir{true};
    std::vector<int> panels;
};
