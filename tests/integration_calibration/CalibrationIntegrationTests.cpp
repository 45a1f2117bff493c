// The real program on Qt with the simulator: the operator connects, runs the
// blank calibration, then the solution calibration with 14.9 mA, and quits;
// the simulator saves both settings.
#include "ProgramTexts.h"
#include "QtProgramRig.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace rig;

namespace {

constexpr int tickMs = 20;         // one program second
constexpr int deadlineMs = 120000; // the whole script, real time
const QColor green(0x00, 0xFF, 0x00);

} // namespace

TEST(CalibrationIntegration, BlankThenSolutionCalibrationWithTheSimulator) {
    ProgramDir program;
    ASSERT_NO_FATAL_FAILURE(program.prepare(tickMs));
    TestWorkDir &dir = *program.dir;
    // The saved port is tried first, so no system port is ever opened.
    ASSERT_NO_FATAL_FAILURE(SaveSettings(1, 2400));

    QApplication app(ProgramArgc(), ProgramArgv());
    Sim sim(dir, 1);
    ASSERT_TRUE(sim.ready()) << sim.output();

    QString entryAtStart;
    QColor blankLed, solutionLed;
    Script op(
        {
            {"main panel up", PanelUp,
             [&] {
                 entryAtStart = qobject_cast<QLineEdit *>(Control(PANEL_SOLUTION_CURRENT))->text();
                 Click(PANEL_CONNECT);
             }},
            {"connected", [] { return Messages() == kConnectedText; }, [] { Click(PANEL_BLANK_CAL); }},
            {"blank calibration done", [] { return Messages() == kBlankDoneText; },
             [&] {
                 blankLed = LedColour(PANEL_BLANK_CAL_LED);
                 QLineEdit *entry = qobject_cast<QLineEdit *>(Control(PANEL_SOLUTION_CURRENT));
                 entry->clear();
                 QTest::keyClicks(entry, "14.9");
                 Click(PANEL_SOLUTION_CAL);
             }},
            {"solution calibration done", [] { return Messages() == kSolutionDoneText; },
             [&] {
                 solutionLed = LedColour(PANEL_SOLUTION_CAL_LED);
                 Click(PANEL_QUIT);
             }},
        },
        deadlineMs);

    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);

    EXPECT_TRUE(op.finished()) << "stuck at: " << op.stuckAt();
    EXPECT_EQ(entryAtStart, "14.90");
    EXPECT_EQ(blankLed, green);
    EXPECT_EQ(solutionLed, green);
    EXPECT_NE(dir.read(kSettingsFile).find("Solution Current (mA): 14.899000\r\n"), std::string::npos);

    ASSERT_TRUE(sim.stop());
    const std::string simOutput = sim.output();
    // The model's readings decide how many steps each calibration takes; the
    // shape of the exchange is fixed: set-up, then one RS after every step
    // (no command sent twice, so no wait ran into its time-out), then SV=.
    const std::vector<std::string> commands = sim.lines("RX ");
    const auto sv1 = std::find(commands.begin(), commands.end(), "SV=1");
    ASSERT_NE(sv1, commands.end()) << simOutput;
    const std::vector<std::string> blank(commands.begin(), sv1 + 1);
    const std::vector<std::string> solution(sv1 + 1, commands.end());
    const std::vector<std::string> blankStart = {"PC2DEV", "VER", "SDP=2", "IDP=64", "SDP=1", "RS"};
    const std::vector<std::string> solutionStart = {"GB", "SDP=2", "RS"};
    ASSERT_GE(blank.size(), blankStart.size() + 1);
    ASSERT_GE(solution.size(), solutionStart.size() + 1);
    EXPECT_TRUE(std::equal(blankStart.begin(), blankStart.end(), blank.begin())) << simOutput;
    EXPECT_TRUE(std::equal(solutionStart.begin(), solutionStart.end(), solution.begin())) << simOutput;
    EXPECT_EQ(solution.back(), "SV=2");
    auto stepsThenReadings = [](std::vector<std::string>::const_iterator from,
                                std::vector<std::string>::const_iterator to) {
        for (auto it = from; it != to; it += 2)
            if (it + 1 == to || (it->rfind("IDP=", 0) != 0 && it->rfind("DDP=", 0) != 0) || it[1] != "RS")
                return false;
        return true;
    };
    EXPECT_TRUE(stepsThenReadings(blank.begin() + static_cast<long>(blankStart.size()), blank.end() - 1))
        << simOutput;
    EXPECT_TRUE(
        stepsThenReadings(solution.begin() + static_cast<long>(solutionStart.size()), solution.end() - 1))
        << simOutput;

    // The device saved a blank reading of 30 or less, and a solution reading
    // in the band of 14.9 mA with its blank value 25: 612 to 732.
    const std::vector<std::string> saved = sim.lines("SAVED ");
    ASSERT_EQ(saved.size(), 2u) << simOutput;
    int blankReading = -1, solutionReading = -1;
    EXPECT_EQ(std::sscanf(saved[0].c_str(), "SV=1 reading=%d", &blankReading), 1) << saved[0];
    EXPECT_EQ(std::sscanf(saved[1].c_str(), "SV=2 reading=%d", &solutionReading), 1) << saved[1];
    EXPECT_GE(blankReading, 0);
    EXPECT_LE(blankReading, 30);
    EXPECT_GE(solutionReading, 612);
    EXPECT_LE(solutionReading, 732);
}
