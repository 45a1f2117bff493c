// Truthful results on the real serial layer: the program on Qt (offscreen)
// with qmg2-sim children whose faults leave lines behind or move the
// reading; what the device saved is what its own output says.
#include "ProgramTexts.h"
#include "QtProgramRig.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "testinfo/QMGen2TestInfo.h"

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
#include <filesystem>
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
    bool saved;           // the device saved SV=2
    const char *recorded; // the record row's result
    bool heldInBand;      // after the save the device holds a reading in the band 612..732
};

const std::string kUnasked = "The device sent a line that answers no request (before or during GB): ";
const std::string kNotConfirmed =
    "The device acknowledged SV=2 and then sent \"ERR\": the save is not confirmed. "
    "Calibrate again.";

// clang-format off
const AnswerCase answerCases[] = {
    {"Sound", {}, kSolutionDoneText, kGreen, true, "done", true},
    {"EchoOfEveryCommand", {"--echo-all"}, kSolutionDoneText, kGreen, true, "done", true},
    // VER's noise line is no version and is listened past; GB takes its own for its answer.
    {"NoiseLineBeforeEveryReply", {"--noise-bytes", "x\\r\\n"}, "The device's answer to GB is not a reading: \"x\"",
     kRed, false, "failed", false},
    {"StrayLineWhileIdle", {"--idle-line", "500", "--idle-after", "2", "--idle-delay", "50"},
     kUnasked + "\"500\"", kRed, false, "failed", false},
    {"RefusedSave", {"--refuse", "SV=:NACK"}, "The device refused SV=2: \"NACK\"", kRed, false, "failed", false},
    {"ReadingWithLetters", {"--answer", "RS:700abc"}, "The device's answer to RS is not a reading: \"700abc\"",
     kRed, false, "failed", false},
    {"UnplugAfterTheSave", {"--unplug-on-save"}, "unknown: the device may have saved; check it before use", kRed,
     true, "unknown", true},
    // Devices that mislead around the save: done only when the read-back is in the band.
    {"ErrRightAfterTheSaveAck", {"--after-save", "ERR"}, kNotConfirmed, kRed, true, "failed", true},
    {"ErrSoonAfterTheSaveAck", {"--after-save", "ERR", "--after-save-delay", "300"}, kNotConfirmed, kRed, true,
     "failed", true},
    {"ReadingShiftsAtTheSave", {"--shift-at-save", "-100"},
     "After the save the device reads 588 (588, 588, 588), outside the accepted 612 to 732. Calibrate again.", kRed,
     true, "failed", false},
    {"NulInsideAReading", {"--nul-in-reading"}, "The device's answer to RS is not a reading: \"7\\x0000\"", kRed,
     false, "failed", false},
    // Noise before the version is asked past; the run itself is sound.
    {"NoiseBeforeTheVersion", {"--before-version", "~#\\xFFnoise"}, kSolutionDoneText, kGreen, true, "done", true},
    // Responses that the approach must follow: they end done, in the band.
    {"CreepAfterEachStep", {"--creep", "30"}, kSolutionDoneText, kGreen, true, "done", true},
    {"DeadBand", {"--dead-band", "5", "--counts-per-step", "3"}, kSolutionDoneText, kGreen, true, "done", true},
};
// clang-format on

void PrintTo(const AnswerCase &c, std::ostream *os) {
    *os << c.name;
}

class QtAnswerTest : public QtTruthTest, public ::testing::WithParamInterface<AnswerCase> {};

// The field under `title` in the last row of a CSV record (its quotes dropped).
std::string LastRowField(const std::string &csv, const std::string &title) {
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start < csv.size()) {
        const size_t end = csv.find('\n', start);
        std::string line = csv.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (char ch : line) {
            if (ch == '"')
                quoted = !quoted;
            else if (ch == ',' && !quoted)
                fields.emplace_back();
            else
                fields.back() += ch;
        }
        rows.push_back(fields);
        start = end == std::string::npos ? csv.size() : end + 1;
    }
    if (rows.size() < 2)
        return "(no row)";
    for (size_t i = 0; i < rows[0].size(); ++i)
        if (rows[0][i] == title)
            return i < rows.back().size() ? rows.back()[i] : "(short row)";
    return "(no column)";
}

} // namespace

// Through the real panel and the simulator on a pseudo-terminal: done only
// when the device holds, after its save, a reading in the band; the panel,
// the record row and the certificate say what the device did.
TEST_P(QtAnswerTest, SolutionCalibrationEndsDoneOnlyWhenTheDeviceSavedInTheBand) {
    const AnswerCase &c = GetParam();
    QApplication app(ProgramArgc(), ProgramArgv());
    const std::string records = dir->file("records");
    std::filesystem::create_directory(TestWorkDir::Path(records));
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_CERTIFICATE_LOCATION, 0, records.c_str()), 1);
    QStringList args;
    for (const std::string &a : c.simArgs)
        args << QString::fromStdString(a);
    Sim sim(*dir, 1, args);
    ASSERT_TRUE(sim.ready()) << sim.output();

    const Seen seen = connectIdleAndCalibrate(sim);
    EXPECT_EQ(seen.version, "2.07.013");
    EXPECT_EQ(seen.message, c.message) << sim.output();
    EXPECT_EQ(seen.led, c.led);
    EXPECT_EQ(seen.popup, "");

    sim.stop();
    const Lines saved = sim.lines("SAVED ");
    ASSERT_EQ(saved.size(), c.saved ? 1u : 0u) << sim.output();
    const std::string csv = dir->read("records/QMG2_Calibration_Record.csv");
    EXPECT_EQ(LastRowField(csv, "Result"), c.recorded) << csv;
    bool certificate = false;
    for (const auto &entry : std::filesystem::directory_iterator(TestWorkDir::Path(records)))
        certificate = certificate || entry.path().extension() == ".pdf";
    // A run that read the device has its page (a failed one's says FAIL).
    EXPECT_EQ(certificate, !LastRowField(csv, "As found").empty());
    if (!c.saved)
        return;
    int reading = -1;
    ASSERT_EQ(std::sscanf(saved[0].c_str(), "SV=2 reading=%d", &reading), 1) << saved[0];
    // 14.9 mA less the device's blank value of 25: 672 +- 60.
    EXPECT_EQ(reading >= 672 - 60 && reading <= 672 + 60, c.heldInBand) << saved[0];
    // As left is what the device holds after the save, when it was read back.
    if (std::string(c.recorded) != "unknown" && c.message.rfind("The device acknowledged", 0) != 0) {
        EXPECT_EQ(LastRowField(csv, "As left"), std::to_string(reading)) << csv;
    }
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
    EXPECT_EQ(seen.message,
              AfterPopup("Solution Calibration...Please wait...", "Error when setting calibration values."));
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
