// The program's logic with the Qt toolkit and the simulator: the operator
// connects, reads the firmware version in About and quits, all by clicks.
#include "QtProgramRig.h"
#include "console/QMGen2About.h"
#include "console/QMGen2Main.h"
#include "console/QMGen2_About.h"
#include "platform/qt/UiQt.h"
#include "platform/ui.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

using namespace rig;

namespace {

constexpr int fastTickMs = 50;
constexpr int scriptDeadlineMs = 60000;
constexpr int scriptPollMs = 20;

QWidget *AboutPanel() {
    return QMGen2_AboutPanelHandle > 0 ? UiQt_PanelWidget(QMGen2_AboutPanelHandle) : nullptr;
}

} // namespace

TEST(ConsoleIntegration, ConnectsToTheSimulatorShowsItsVersionInAboutAndQuits) {
    ProgramDir program;
    ASSERT_NO_FATAL_FAILURE(program.prepare(fastTickMs));
    TestWorkDir &dir = *program.dir;
    // COM1 to COM6 lead nowhere, so the scan never reaches a system port.
    DeadLinks(dir, 1, 6);

    QApplication app(ProgramArgc(), ProgramArgv());
    Sim sim(dir, 7);
    ASSERT_TRUE(sim.ready()) << sim.output();

    std::string settingsAfterConnect, firmwareLine;
    Script script(
        {
            {"main panel up", [] { return MainPanel() != nullptr && MainPanel()->isVisible(); },
             [] { Click(ControlById(MainPanel(), PANEL_CONNECT)); }},
            {"connected",
             [] {
                 return TextOf(ControlById(MainPanel(), PANEL_MESSAGES)).contains("Device is now connected");
             },
             [&] {
                 settingsAfterConnect = dir.read("QMGEN2_Test_Info.txt");
                 MenuActionById(MainPanel(), MENUBAR_HELP_ABOUT)->trigger();
             }},
            {"About shown", [] { return AboutPanel() != nullptr && AboutPanel()->isVisible(); },
             [&] {
                 firmwareLine = TextOf(ControlById(AboutPanel(), ABOUT_FIRMWARE_VERSION)).toStdString();
                 Click(ControlById(AboutPanel(), ABOUT_CLOSE));
             }},
            {"About closed", [] { return QMGen2_AboutPanelHandle == 0; },
             [] { Click(ControlById(MainPanel(), PANEL_QUIT)); }},
        },
        scriptDeadlineMs, scriptPollMs);

    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    EXPECT_NE(settingsAfterConnect.find("Com Port: 7\r\n"), std::string::npos) << settingsAfterConnect;
    EXPECT_NE(settingsAfterConnect.find("Baud Rate: 2400\r\n"), std::string::npos) << settingsAfterConnect;
    EXPECT_EQ(firmwareLine, "QM2 Firmware Version: 2.07.013");
    ASSERT_TRUE(sim.stop());
    EXPECT_TRUE(sim.heard("PC2DEV")) << sim.output();
    EXPECT_TRUE(sim.heard("VER")) << sim.output();
}
