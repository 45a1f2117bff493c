// The program's logic with the Qt toolkit and the simulator: the operator
// connects, reads the firmware version in About and quits, all by clicks.
#include "TestWorkDir.h"
#include "console/QMGen2About.h"
#include "console/QMGen2Main.h"
#include "console/QMGen2_About.h"
#include "platform/qt/UiQt.h"
#include "platform/ui.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

char programName[] = "QuillmereGen2";
char *programArgv[] = {programName, nullptr};
int programArgc = 1;

constexpr int fastTickMs = 50;
constexpr int scriptDeadlineMs = 60000;

QWidget *ControlById(QWidget *top, int id) {
    if (top == nullptr)
        return nullptr;
    for (QWidget *w : top->findChildren<QWidget *>())
        if (w->property("ctrlId").toInt() == id)
            return w;
    return nullptr;
}

QString TextOf(QWidget *w) {
    if (auto *box = qobject_cast<QPlainTextEdit *>(w))
        return box->toPlainText();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    return {};
}

// Every second of the program becomes fastTickMs.
void UseFastTimer(TestWorkDir &dir) {
    std::string uir = dir.read("QuillmereGen2.uir");
    const size_t property = uir.find("name=\"interval\"");
    ASSERT_NE(property, std::string::npos);
    const size_t open = uir.find("<number>", property);
    const size_t close = uir.find("</number>", open);
    ASSERT_NE(close, std::string::npos);
    uir.replace(open + 8, close - open - 8, std::to_string(fastTickMs));
    dir.write("QuillmereGen2.uir", uir);
}

// One operator step: when `ready` holds, `act` runs from a fresh event (a
// click may run a long callback, which must not block the script).
struct Step {
    const char *what;
    std::function<bool()> ready;
    std::function<void()> act;
};

class Script {
  public:
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { next(); });
        poll_.start(20);
        clock_.start();
    }
    bool finished() const { return done_ == steps_.size(); }
    std::string stuckAt() const { return finished() ? "" : steps_[done_].what; }

  private:
    void next() {
        if (finished())
            return;
        if (clock_.elapsed() > scriptDeadlineMs) {
            poll_.stop();
            QMGen2_QuitRequest = 1; // end every wait and loop so the test reports
            QuitUserInterface(0);
            return;
        }
        if (!steps_[done_].ready())
            return;
        QTimer::singleShot(0, steps_[done_].act);
        ++done_;
    }

    std::vector<Step> steps_;
    size_t done_ = 0;
    QTimer poll_;
    QElapsedTimer clock_;
};

void Click(QWidget *w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

QWidget *MainPanel() {
    return UiQt_PanelWidget(QMGen2_PanelHandle);
}
QWidget *AboutPanel() {
    return QMGen2_AboutPanelHandle > 0 ? UiQt_PanelWidget(QMGen2_AboutPanelHandle) : nullptr;
}

QAction *MenuActionById(QWidget *top, int id) {
    for (QAction *action : top->findChildren<QAction *>())
        if (action->property("ctrlId").toInt() == id)
            return action;
    return nullptr;
}

} // namespace

TEST(ConsoleIntegration, ConnectsToTheSimulatorShowsItsVersionInAboutAndQuits) {
    TestWorkDir dir(true);
    ASSERT_EQ(setenv("TMPDIR", dir.path().c_str(), 1), 0); // the single-instance guard lives here
    ASSERT_EQ(setenv("QT_QPA_PLATFORM", "offscreen", 1), 0);
    UseFastTimer(dir);
    // COM1 to COM6 lead nowhere, so the scan never reaches a system port.
    for (int port = 1; port <= 6; port++)
        std::filesystem::create_symlink("missing", dir.file("COM" + std::to_string(port)));

    QApplication app(programArgc, programArgv);
    QProcess sim;
    sim.start(QMG2_SIM_PATH, {"--dir", QString::fromStdString(dir.path()), "--com", "7"});
    ASSERT_TRUE(sim.waitForStarted(10000));
    QByteArray simOutput;
    while (!simOutput.contains("READY") && sim.waitForReadyRead(10000))
        simOutput += sim.readAllStandardOutput();
    ASSERT_TRUE(simOutput.contains("READY")) << simOutput.toStdString();

    std::string settingsAfterConnect, firmwareLine;
    Script script({
        {"main panel up", [] { return MainPanel() != nullptr && MainPanel()->isVisible(); },
         [] { Click(ControlById(MainPanel(), PANEL_CONNECT)); }},
        {"connected",
         [] { return TextOf(ControlById(MainPanel(), PANEL_MESSAGES)).contains("Device is now connected"); },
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
    });

    EXPECT_EQ(QMGen2_Main(programArgc, programArgv), 0);

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    EXPECT_NE(settingsAfterConnect.find("Com Port: 7\r\n"), std::string::npos) << settingsAfterConnect;
    EXPECT_NE(settingsAfterConnect.find("Baud Rate: 2400\r\n"), std::string::npos) << settingsAfterConnect;
    EXPECT_EQ(firmwareLine, "QM2 Firmware Version: 2.07.013");
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    simOutput += sim.readAllStandardOutput();
    EXPECT_TRUE(simOutput.contains("RX PC2DEV\n")) << simOutput.toStdString();
    EXPECT_TRUE(simOutput.contains("RX VER\n")) << simOutput.toStdString();
}
