// Truthful results on the real serial layer: the program on Qt (offscreen)
// with qmg2-sim children whose faults leave lines behind or move the
// reading; what the device saved is what its own output says.
#include "ProgramTexts.h"
#include "QtProgramRig.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace rig;

namespace {

constexpr int kTickMs = 20; // one second of the program

using Lines = std::vector<std::string>;

template <class Case> std::string CaseName(const ::testing::TestParamInfo<Case> &c) {
    return c.param.name;
}

class QtTruthTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program = std::make_unique<ProgramDir>();
        dir = program->dir.get();
        ASSERT_NO_FATAL_FAILURE(program->prepare(kTickMs));
        ASSERT_NO_FATAL_FAILURE(SaveSettings(1, 2400));
        DeadLinks(*dir, 2, 50);
    }
    void TearDown() override { program.reset(); }

    // Connect, a moment of idleness, then a solution calibration with 14.9 mA
    // and QUIT. Returns the message after the calibration; `version` gets the
    // firmware version after Connect.
    std::string connectIdleAndCalibrate(Sim &sim, std::string &version, std::string &popup) {
        std::string message;
        QElapsedTimer idle;
        Script op({
            {"main panel up", PanelUp, [] { Click(PANEL_CONNECT); }},
            {"connected", [] { return Messages() == kConnectedText; },
             [&] {
                 version = QMGen2_FirmwareVersionStr;
                 idle.start();
             }},
            {"idle for a moment", [&] { return idle.elapsed() > 300; },
             [] {
                 QLineEdit *entry = qobject_cast<QLineEdit *>(Control(PANEL_SOLUTION_CURRENT));
                 entry->clear();
                 QTest::keyClicks(entry, "14.9");
                 Click(PANEL_SOLUTION_CAL);
             }},
            {"calibration ended", [] { return Enabled(PANEL_SOLUTION_CAL); },
             [&] {
                 message = Messages();
                 Click(PANEL_QUIT);
             }},
        });
        // The limit popup, when there is one, is answered by the operator.
        QTimer popupWatch;
        QObject::connect(&popupWatch, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                popup = (box->windowTitle() + "|" + box->text()).toStdString();
                box->button(QMessageBox::Ok)->click();
            }
        });
        popupWatch.start(10);
        EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);
        EXPECT_TRUE(op.finished()) << "stuck at: " << op.stuckAt() << "\n" << sim.output();
        return message;
    }

    std::unique_ptr<ProgramDir> program;
    TestWorkDir *dir = nullptr;
};

struct StaleCase {
    const char *name;
    Lines simArgs;
    const char *version; // nullptr: not checked
    int gb;
};

const StaleCase staleCases[] = {
    {"NoiseLineBeforeEveryReply", {"--noise-bytes", "x\\r\\n", "--gb", "100"}, nullptr, 100},
    {"StrayLineWhileIdle", {"--idle-line", "500", "--idle-after", "2", "--idle-delay", "50"}, "2.07.013", 25},
    {"EveryReplyTwice", {"--double"}, "2.07.013", 25},
    {"EchoOfEveryCommand", {"--echo-all"}, "2.07.013", 25},
};

void PrintTo(const StaleCase &c, std::ostream *os) {
    *os << c.name;
}

class QtStaleLineTest : public QtTruthTest, public ::testing::WithParamInterface<StaleCase> {};

} // namespace

TEST_P(QtStaleLineTest, SolutionCalibrationReadsItsOwnRepliesAndSavesInTheTrueBand) {
    const StaleCase &c = GetParam();
    QApplication app(ProgramArgc(), ProgramArgv());
    QStringList args;
    for (const std::string &a : c.simArgs)
        args << QString::fromStdString(a);
    Sim sim(*dir, 1, args);
    ASSERT_TRUE(sim.ready()) << sim.output();

    std::string version, popup;
    EXPECT_EQ(connectIdleAndCalibrate(sim, version, popup), kSolutionDoneText);
    if (c.version != nullptr) {
        EXPECT_EQ(version, c.version);
    }
    EXPECT_EQ(popup, "");

    ASSERT_TRUE(sim.stop());
    const Lines commands = sim.lines("RX ");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "GB"), 1) << sim.output();
    const Lines saved = sim.lines("SAVED ");
    ASSERT_EQ(saved.size(), 1u) << sim.output();
    int reading = -1;
    ASSERT_EQ(std::sscanf(saved[0].c_str(), "SV=2 reading=%d", &reading), 1) << saved[0];
    const int target = 697 - c.gb; // 14.9 mA less the device's blank value
    EXPECT_GE(reading, target - 60);
    EXPECT_LE(reading, target + 60);
}

INSTANTIATE_TEST_SUITE_P(Cases, QtStaleLineTest, ::testing::ValuesIn(staleCases), CaseName<StaleCase>);
