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
const QColor kRed(0xFF, 0x00, 0x00), kGreen(0x00, 0xFF, 0x00);

using Lines = std::vector<std::string>;

// The operator answers every popup with OK; `seen` is the last one, "title|text".
struct PopupAnswerer {
    PopupAnswerer() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen = (box->windowTitle() + "|" + box->text()).toStdString();
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer.start(10);
    }
    QTimer timer;
    std::string seen;
};

template <class Case> std::string CaseName(const ::testing::TestParamInfo<Case> &c) {
    return c.param.name;
}

class QtTruthTest : public StationTest<kTickMs> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StationTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(SaveSettings(1, 2400));
        DeadLinks(*dir, 2, 50);
    }

    // What the operator saw.
    struct Seen {
        std::string version; // after Connect
        std::string message; // after the calibration
        std::string popup;   // "title|text", "" when none
        QColor led;          // the solution indicator after the calibration
    };

    // Connect, a moment of idleness, then a solution calibration with 14.9 mA
    // and QUIT.
    Seen connectIdleAndCalibrate(Sim &sim) {
        Seen seen;
        QElapsedTimer idle;
        Script op({
            {"main panel up", PanelUp, [] { Click(PANEL_CONNECT); }},
            {"connected", [] { return Messages() == kConnectedText; },
             [&] {
                 seen.version = QMGen2_FirmwareVersionStr;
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
                 seen.message = Messages();
                 seen.led = LedColour(PANEL_SOLUTION_CAL_LED);
                 Click(PANEL_QUIT);
             }},
        });
        PopupAnswerer popups;
        EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);
        seen.popup = popups.seen;
        EXPECT_TRUE(op.finished()) << "stuck at: " << op.stuckAt() << "\n" << sim.output();
        return seen;
    }
};

struct AnswerCase {
    const char *name;
    Lines simArgs;
    std::string message; // what the operator reads after the solution calibration
    QColor led;
    bool saved; // the device saved SV=2
};

const std::string kUnasked = "The device sent a line that answers no request (before or during GB): ";

// clang-format off
const AnswerCase answerCases[] = {
    {"EchoOfEveryCommand", {"--echo-all"}, kSolutionDoneText, kGreen, true},
    // VER takes the noise line; its own answer is still waiting when GB is to go out.
    {"NoiseLineBeforeEveryReply", {"--noise-bytes", "x\\r\\n"}, kUnasked + "\"2.07.013\"", kRed, false},
    {"StrayLineWhileIdle", {"--idle-line", "500", "--idle-after", "2", "--idle-delay", "50"},
     kUnasked + "\"500\"", kRed, false},
    {"RefusedSave", {"--refuse", "SV=:NACK"}, "The device refused SV=2: \"NACK\"", kRed, false},
    {"ReadingWithLetters", {"--answer", "RS:700abc"}, "The device's answer to RS is not a reading: \"700abc\"",
     kRed, false},
    {"UnplugAfterTheSave", {"--unplug-on-save"}, "unknown: the device may have saved; check it before use", kRed,
     true},
};
// clang-format on

void PrintTo(const AnswerCase &c, std::ostream *os) {
    *os << c.name;
}

class QtAnswerTest : public QtTruthTest, public ::testing::WithParamInterface<AnswerCase> {};

} // namespace

// Through the real panel and the simulator on a pseudo-terminal: done only
// when the device saved in the true band; otherwise the operator reads why.
TEST_P(QtAnswerTest, SolutionCalibrationEndsDoneOnlyWhenTheDeviceSavedInTheBand) {
    const AnswerCase &c = GetParam();
    QApplication app(ProgramArgc(), ProgramArgv());
    QStringList args;
    for (const std::string &a : c.simArgs)
        args << QString::fromStdString(a);
    Sim sim(*dir, 1, args);
    ASSERT_TRUE(sim.ready()) << sim.output();

    const Seen seen = connectIdleAndCalibrate(sim);
    EXPECT_EQ(seen.message, c.message) << sim.output();
    EXPECT_EQ(seen.led, c.led);
    EXPECT_EQ(seen.popup, "");

    sim.stop();
    const Lines saved = sim.lines("SAVED ");
    ASSERT_EQ(saved.size(), c.saved ? 1u : 0u) << sim.output();
    if (!c.saved)
        return;
    int reading = -1;
    ASSERT_EQ(std::sscanf(saved[0].c_str(), "SV=2 reading=%d", &reading), 1) << saved[0];
    EXPECT_GE(reading, 672 - 60); // 14.9 mA less the device's blank value of 25
    EXPECT_LE(reading, 672 + 60);
}

INSTANTIATE_TEST_SUITE_P(Cases, QtAnswerTest, ::testing::ValuesIn(answerCases), CaseName<AnswerCase>);

// A device whose reading drifts up by 10 counts with every IDP=1 step of the
// fine approach (12 of drift against its 2 counts down): after six steps it
// stands at 760, above the band 612..732, and is not saved.
TEST_F(QtTruthTest, DriftingReadingOutsideTheBandIsNotSavedAndTheRunFails) {
    QApplication app(ProgramArgc(), ProgramArgv());
    Sim sim(*dir, 1, {"--drift", "12"});
    ASSERT_TRUE(sim.ready()) << sim.output();

    const Seen seen = connectIdleAndCalibrate(sim);
    EXPECT_EQ(seen.message, "Solution Calibration...Please wait...");
    EXPECT_EQ(seen.popup, "Calibration Error Message|" + Told(kLimitText));
    EXPECT_EQ(seen.led, kRed);

    ASSERT_TRUE(sim.stop());
    const Lines commands = sim.lines("RX ");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "IDP=1"), 6) << sim.output();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "SV=2"), 0) << sim.output();
    EXPECT_TRUE(sim.lines("SAVED ").empty()) << sim.output();
}

// A NUL pasted into the entry on the real panel: the whole text is checked,
// and the run ends with the invalid-entry popup before anything is sent.
TEST_F(QtTruthTest, EntryWithANulIsInvalidOnTheRealPanel) {
    QApplication app(ProgramArgc(), ProgramArgv());
    Sim sim(*dir, 1);
    ASSERT_TRUE(sim.ready()) << sim.output();
    QColor led;
    Script op({
        {"main panel up", PanelUp, [] { Click(PANEL_CONNECT); }},
        {"connected", [] { return Messages() == kConnectedText; },
         [] {
             auto *entry = qobject_cast<QLineEdit *>(Control(PANEL_SOLUTION_CURRENT));
             entry->setText(QStringLiteral("14.9") + QChar(0) + QStringLiteral(" this is not read"));
             Click(PANEL_SOLUTION_CAL);
         }},
        {"calibration ended", [] { return Enabled(PANEL_SOLUTION_CAL); },
         [&] {
             led = LedColour(PANEL_SOLUTION_CAL_LED);
             Click(PANEL_QUIT);
         }},
    });
    PopupAnswerer popups;
    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);
    EXPECT_TRUE(op.finished()) << "stuck at: " << op.stuckAt();
    EXPECT_EQ(popups.seen, "Solution Calibration|" + Told(kInvalidEntryText));
    EXPECT_EQ(led, kRed);
    ASSERT_TRUE(sim.stop());
    EXPECT_EQ(sim.lines("RX "), (Lines{"PC2DEV", "VER"}));
}
