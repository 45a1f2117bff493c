// The real program on Qt with the simulator: the operator connects, runs the
// blank calibration, then the solution calibration with 14.9 mA, and quits;
// the simulator saves both settings.
#include "TestWorkDir.h"
#include "console/QMGen2Main.h"
#include "platform/qt/QmLed.h"
#include "platform/qt/UiQt.h"
#include "platform/ui.h"
#include "testinfo/QMGen2TestInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

char programName[] = "QuillmereGen2";
char *programArgv[] = {programName, nullptr};
int programArgc = 1;

constexpr int tickMs = 20;         // one program second
constexpr int deadlineMs = 120000; // the whole script, real time
const QColor green(0x00, 0xFF, 0x00);

// The resource's one-second timer fires every tickMs instead.
void UseFastTimer(TestWorkDir &dir) {
    std::string uir = dir.read("QuillmereGen2.uir");
    const size_t property = uir.find("name=\"interval\"");
    ASSERT_NE(property, std::string::npos);
    const size_t open = uir.find("<number>", property) + 8;
    const size_t close = uir.find("</number>", open);
    ASSERT_NE(close, std::string::npos);
    uir.replace(open, close - open, std::to_string(tickMs));
    dir.write("QuillmereGen2.uir", uir);
}

QWidget *Control(int id) {
    return UiQt_ControlWidget(QMGen2_PanelHandle, id);
}

QString Messages() {
    auto *box = qobject_cast<QPlainTextEdit *>(Control(PANEL_MESSAGES));
    return box != nullptr ? box->toPlainText() : QString();
}

QColor LedColour(int id) {
    auto *led = qobject_cast<QmLed *>(Control(id));
    return led != nullptr ? led->onColor() : QColor();
}

// The operator: each step acts once its condition holds, from a fresh event,
// since a click runs a whole calibration inside its callback.
struct Step {
    const char *what;
    std::function<bool()> ready;
    std::function<void()> act;
};

class Operator {
  public:
    explicit Operator(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { poll(); });
        poll_.start(10);
        clock_.start();
    }
    bool finished() const { return next_ == steps_.size(); }
    std::string stuckAt() const { return finished() ? "" : steps_[next_].what; }

  private:
    void poll() {
        if (finished())
            return;
        if (clock_.elapsed() > deadlineMs) {
            // Give up: end every wait and the event loop so that the test reports.
            poll_.stop();
            QMGen2_QuitRequest = 1;
            QuitUserInterface(0);
            return;
        }
        if (!steps_[next_].ready())
            return;
        QTimer::singleShot(0, steps_[next_].act);
        ++next_;
    }

    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer poll_;
    QElapsedTimer clock_;
};

void Click(int id) {
    QTest::mouseClick(Control(id), Qt::LeftButton);
}

std::vector<std::string> LinesStartingWith(const QByteArray &output, const char *prefix) {
    std::vector<std::string> lines;
    for (const QByteArray &line : output.split('\n'))
        if (line.startsWith(prefix))
            lines.push_back(line.mid(static_cast<int>(std::strlen(prefix))).toStdString());
    return lines;
}

} // namespace

TEST(CalibrationIntegration, BlankThenSolutionCalibrationWithTheSimulator) {
    TestWorkDir dir(true);
    ASSERT_EQ(setenv("TMPDIR", dir.path().c_str(), 1), 0); // the single-instance guard lives there
    ASSERT_EQ(setenv("QT_QPA_PLATFORM", "offscreen", 1), 0);
    UseFastTimer(dir);
    // The saved port is tried first, so no system port is ever opened.
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 1, nullptr), 1);
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_BAUD_RATE, 2400, nullptr), 1);

    QApplication app(programArgc, programArgv);
    QProcess sim;
    sim.start(QMG2_SIM_PATH, {"--dir", QString::fromStdString(dir.path()), "--com", "1"});
    ASSERT_TRUE(sim.waitForStarted(10000));
    QByteArray simOutput;
    while (!simOutput.contains("READY") && sim.waitForReadyRead(10000))
        simOutput += sim.readAllStandardOutput();
    ASSERT_TRUE(simOutput.contains("READY")) << simOutput.toStdString();

    QString entryAtStart;
    QColor blankLed, solutionLed;
    Operator op({
        {"main panel up",
         [] {
             return UiQt_PanelWidget(QMGen2_PanelHandle) != nullptr && Control(PANEL_CONNECT)->isVisible();
         },
         [&] {
             entryAtStart = qobject_cast<QLineEdit *>(Control(PANEL_SOLUTION_CURRENT))->text();
             Click(PANEL_CONNECT);
         }},
        {"connected", [] { return Messages() == "Device is now connected"; }, [] { Click(PANEL_BLANK_CAL); }},
        {"blank calibration done", [] { return Messages() == "Blank Calibration was done successfully."; },
         [&] {
             blankLed = LedColour(PANEL_BLANK_CAL_LED);
             QLineEdit *entry = qobject_cast<QLineEdit *>(Control(PANEL_SOLUTION_CURRENT));
             entry->clear();
             QTest::keyClicks(entry, "14.9");
             Click(PANEL_SOLUTION_CAL);
         }},
        {"solution calibration done",
         [] { return Messages() == "Solution Calibration was done successfully."; },
         [&] {
             solutionLed = LedColour(PANEL_SOLUTION_CAL_LED);
             Click(PANEL_QUIT);
         }},
    });

    EXPECT_EQ(QMGen2_Main(programArgc, programArgv), 0);

    EXPECT_TRUE(op.finished()) << "stuck at: " << op.stuckAt()
                               << "; message box: " << Messages().toStdString();
    EXPECT_EQ(entryAtStart, "14.90");
    EXPECT_EQ(blankLed, green);
    EXPECT_EQ(solutionLed, green);
    EXPECT_NE(dir.read("QMGEN2_Test_Info.txt").find("Solution Current (mA): 14.899000\r\n"),
              std::string::npos);

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    simOutput += sim.readAllStandardOutput();
    // The model's readings decide how many steps each calibration takes; the
    // shape of the exchange is fixed: set-up, then one RS after every step
    // (no command sent twice, so no wait ran into its time-out), then SV=.
    const std::vector<std::string> commands = LinesStartingWith(simOutput, "RX ");
    const auto sv1 = std::find(commands.begin(), commands.end(), "SV=1");
    ASSERT_NE(sv1, commands.end()) << simOutput.toStdString();
    const std::vector<std::string> blank(commands.begin(), sv1 + 1);
    const std::vector<std::string> solution(sv1 + 1, commands.end());
    const std::vector<std::string> blankStart = {"PC2DEV", "VER", "SDP=2", "IDP=64", "SDP=1", "RS"};
    const std::vector<std::string> solutionStart = {"GB", "SDP=2", "RS"};
    ASSERT_GE(blank.size(), blankStart.size() + 1);
    ASSERT_GE(solution.size(), solutionStart.size() + 1);
    EXPECT_TRUE(std::equal(blankStart.begin(), blankStart.end(), blank.begin())) << simOutput.toStdString();
    EXPECT_TRUE(std::equal(solutionStart.begin(), solutionStart.end(), solution.begin()))
        << simOutput.toStdString();
    EXPECT_EQ(solution.back(), "SV=2");
    auto stepsThenReadings = [](std::vector<std::string>::const_iterator from,
                                std::vector<std::string>::const_iterator to) {
        for (auto it = from; it != to; it += 2)
            if (it + 1 == to || (it->rfind("IDP=", 0) != 0 && it->rfind("DDP=", 0) != 0) || it[1] != "RS")
                return false;
        return true;
    };
    EXPECT_TRUE(stepsThenReadings(blank.begin() + static_cast<long>(blankStart.size()), blank.end() - 1))
        << simOutput.toStdString();
    EXPECT_TRUE(
        stepsThenReadings(solution.begin() + static_cast<long>(solutionStart.size()), solution.end() - 1))
        << simOutput.toStdString();

    // The device saved a blank reading of 30 or less, and a solution reading
    // in the band of 14.9 mA with its blank value 25: 612 to 732.
    const std::vector<std::string> saved = LinesStartingWith(simOutput, "SAVED ");
    ASSERT_EQ(saved.size(), 2u) << simOutput.toStdString();
    int blankReading = -1, solutionReading = -1;
    EXPECT_EQ(std::sscanf(saved[0].c_str(), "SV=1 reading=%d", &blankReading), 1) << saved[0];
    EXPECT_EQ(std::sscanf(saved[1].c_str(), "SV=2 reading=%d", &solutionReading), 1) << saved[1];
    EXPECT_GE(blankReading, 0);
    EXPECT_LE(blankReading, 30);
    EXPECT_GE(solutionReading, 612);
    EXPECT_LE(solutionReading, 732);
}
