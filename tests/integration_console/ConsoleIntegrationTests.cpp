// The program's logic with the Qt toolkit and the simulator: the operator
// connects, reads the firmware version in About and quits, all by clicks.
#include "QtProgramRig.h"
#include "console/QMGen2About.h"
#include "console/QMGen2Main.h"
#include "console/QMGen2Station.h"
#include "console/QMGen2_About.h"
#include "console/QMGen2_Station.h"
#include "platform/qt/UiQt.h"
#include "platform/ui.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace rig;
namespace fs = std::filesystem;

namespace {

// One program second lasts 50 ms of real time in these tests, so a ten-second wait in the program
// passes in half a second.
constexpr int fastTickMs = 50;
// Real time for a whole script, not for each step: 60000 ms at 50 ms a tick is room for 1200
// program seconds.
constexpr int scriptDeadlineMs = 60000;
constexpr int scriptPollMs = 20;

// The handle is looked up anew at every call, because it goes back to 0 when the panel closes.
// Script conditions are polled before the panel exists, so they must test the result for nullptr
// first.
QWidget *AboutPanel() {
    return QMGen2_AboutPanelHandle > 0 ? UiQt_PanelWidget(QMGen2_AboutPanelHandle) : nullptr;
}

QWidget *StationPanel() {
    return QMGen2_StationPanelHandle > 0 ? UiQt_PanelWidget(QMGen2_StationPanelHandle) : nullptr;
}

} // namespace

using ConsoleIntegration = StationTest<fastTickMs>;

TEST_F(ConsoleIntegration, ConnectsToTheSimulatorShowsItsVersionInAboutAndQuits) {
    TestWorkDir &work = *dir;
    // COM1 to COM6 lead nowhere, so the scan never reaches a system port.
    DeadLinks(work, 1, 6);

    // Declared first and so destroyed last: the simulator and the script are gone before the
    // application object is.
    QApplication app(ProgramArgc(), ProgramArgv());
    // COM7 lies just past the six dead links, so an automatic search has to get over every one of
    // them before it finds a device.
    Sim sim(work, 7);
    ASSERT_TRUE(sim.ready()) << sim.output();

    // The script's steps fill these by reference while the program runs, and the checks after it
    // read them. They are declared before the script so that they outlive it.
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
                 // Read while the program is still running: this proves that connecting itself
                 // writes the settings, not the shutdown.
                 settingsAfterConnect = work.read("QMGEN2_Test_Info.txt");
                 MenuActionById(MainPanel(), MENUBAR_HELP_ABOUT)->trigger();
             }},
            {"About shown", [] { return AboutPanel() != nullptr && AboutPanel()->isVisible(); },
             [&] {
                 // The text has to be taken before the click on Close, since the panel's handle is
                 // 0 afterwards and the control can no longer be reached.
                 firmwareLine = TextOf(ControlById(AboutPanel(), ABOUT_FIRMWARE_VERSION)).toStdString();
                 Click(ControlById(AboutPanel(), ABOUT_CLOSE));
             }},
            {"About closed", [] { return QMGen2_AboutPanelHandle == 0; },
             [] { Click(ControlById(MainPanel(), PANEL_QUIT)); }},
        },
        scriptDeadlineMs, scriptPollMs);

    // Returns only when the program ends, so the script must be set up before this call and does
    // its steps from within it.
    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    // The line end is part of the match, so that port 7 is not confused with a number that merely
    // begins with 7, such as 72.
    EXPECT_NE(settingsAfterConnect.find("Com Port: 7\r\n"), std::string::npos) << settingsAfterConnect;
    EXPECT_NE(settingsAfterConnect.find("Baud Rate: 2400\r\n"), std::string::npos) << settingsAfterConnect;
    EXPECT_EQ(firmwareLine, "QM2 Firmware Version: 2.07.013");
    ASSERT_TRUE(sim.stop());
    EXPECT_TRUE(sim.heard("PC2DEV")) << sim.output();
    EXPECT_TRUE(sim.heard("VER")) << sim.output();
}

TEST_F(ConsoleIntegration, TheOperatorSetsTheStationDetailsWithTheFolderChooser) {
    TestWorkDir &work = *dir;
    const QString records = QString::fromStdString(work.file("records"));
    ASSERT_TRUE(QDir().mkpath(records));

    QApplication app(ProgramArgc(), ProgramArgv());
    std::string summaryAtStart, summaryAfter, chooserTitle;
    Script script(
        {
            {"main panel up", [] { return MainPanel() != nullptr && MainPanel()->isVisible(); },
             [&] {
                 summaryAtStart = TextOf(ControlById(MainPanel(), PANEL_STATION_SUMMARY)).toStdString();
                 MenuActionById(MainPanel(), MENUBAR_STATION_DETAILS)->trigger();
             }},
            {"Station Details shown", [] { return StationPanel() != nullptr && StationPanel()->isVisible(); },
             [] {
                 auto *name = qobject_cast<QLineEdit *>(ControlById(StationPanel(), STATION_OPERATOR_NAME));
                 name->setFocus();
                 // Sends a press and a release for each character, so the name passes through the
                 // field's own key handling, which setText would bypass.
                 QTest::keyClicks(name, "Ada Tester");
                 Click(ControlById(StationPanel(), STATION_BROWSE));
             }},
            {"folder chooser up",
             [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) != nullptr; },
             [&] {
                 auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                 chooserTitle = chooser->windowTitle().toStdString();
                 // The operator types the folder into the chooser's name field and takes it.
                 auto *typed = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                 // A failed ASSERT here returns from this lambda only, not from the test. It keeps
                 // the null pointer from being used; fileNameEdit is the object name inside Qt's
                 // own dialog, which a native chooser would not have.
                 ASSERT_NE(typed, nullptr);
                 typed->setText(records);
                 // QFileDialog declares accept() protected, while QDialog has it public. The call
                 // through the base class compiles and, being virtual, still runs the file
                 // dialog's own version.
                 static_cast<QDialog *>(chooser)->accept();
             }},
            {"folder chosen",
             [&] {
                 // Both must hold before OK is clicked: the modal chooser is gone, and its folder
                 // has arrived in the field that OK is to take over.
                 return QApplication::activeModalWidget() == nullptr &&
                        qobject_cast<QLineEdit *>(ControlById(StationPanel(), STATION_CERTIFICATE_LOCATION))
                                ->text() == records;
             },
             [] { Click(ControlById(StationPanel(), STATION_OK)); }},
            {"Station Details closed", [] { return QMGen2_StationPanelHandle == 0; },
             [&] {
                 summaryAfter = TextOf(ControlById(MainPanel(), PANEL_STATION_SUMMARY)).toStdString();
                 Click(ControlById(MainPanel(), PANEL_QUIT));
             }},
        },
        scriptDeadlineMs, scriptPollMs);

    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    // The bytes C2 B7 are the middle dot in UTF-8. A hex escape takes in every hex digit that
    // follows, so the space after it is also what ends it.
    EXPECT_EQ(
        summaryAtStart,
        "Operator: not set \xC2\xB7 Product: not set \xC2\xB7 part number not set \xC2\xB7 records off");
    EXPECT_EQ(chooserTitle, "Certificate Storage Location");
    EXPECT_EQ(summaryAfter,
              "Operator: Ada Tester \xC2\xB7 Product: not set \xC2\xB7 part number not set \xC2\xB7 "
              "records: " +
                  records.toStdString());
    const std::string settings = work.read("QMGEN2_Test_Info.txt");
    EXPECT_NE(settings.find("Operator's Name: Ada Tester\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Certificate Storage Location: " + records.toStdString() + "\r\n"),
              std::string::npos)
        << settings;
}

// A desktop program's manners: the window comes back where the technician
// left it, Ctrl+Q ends the program as QUIT does, F1 is the manual's key.
TEST_F(ConsoleIntegration, TheWindowComesBackWhereItWasLeftAndCtrlQQuits) {
    QApplication app(ProgramArgc(), ProgramArgv());
    const QRect placed(0, 40, 800, 470); // on the offscreen screen of 800 x 600
    QKeySequence manualKey;
    Script script(
        {
            {"main panel up", [] { return MainPanel() != nullptr && MainPanel()->isVisible(); },
             [&] {
                 MainPanel()->setGeometry(placed);
                 manualKey = MenuActionById(MainPanel(), MENUBAR_HELP_MANUAL)->shortcut();
                 // Qt matches a window's shortcuts only while that window is active, so without
                 // this line Ctrl+Q could go unnoticed and the program would run on.
                 QApplication::setActiveWindow(MainPanel());
                 QTest::keyClick(MainPanel(), Qt::Key_Q, Qt::ControlModifier);
             }},
        },
        scriptDeadlineMs, scriptPollMs);

    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0); // ended by Ctrl+Q

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    EXPECT_EQ(QMGen2_QuitRequest, 1);
    EXPECT_EQ(manualKey, QKeySequence(Qt::Key_F1));
    EXPECT_NE(dir->read("QuillmereGen2.window.ini"), "");

    // A second start in the same process, without the event loop: the panel can be measured at
    // once, but the test itself has to call the shutdown that QMGen2_Main would otherwise see to.
    ASSERT_EQ(QMGen2_StartUp(ProgramArgc(), ProgramArgv()), 1);
    // A window as wide as the screen may be nudged by a pixel or two to fit it.
    const QRect back = MainPanel()->geometry();
    EXPECT_EQ(back.size(), placed.size());
    // The sum of both offsets counts, not each alone: from (0, 40), a window at (1, 41) is 2 away
    // and passes, one at (2, 41) is 3 away and fails.
    EXPECT_LE((back.topLeft() - placed.topLeft()).manhattanLength(), 2) << back.x() << "," << back.y();
    QMGen2_ShutDown();
}

// The port list beside Connect, on real serial lines: it lists the ports
// there are when it opens, named as the system names them, and the port
// chosen there is the only one asked.
TEST_F(ConsoleIntegration, APortChosenInTheListIsTheOneConnectAsks) {
    TestWorkDir &work = *dir;
    // Ports 3 and 7 are left out of the dead links, because the two simulators take them.
    DeadLinks(work, 1, 2);
    DeadLinks(work, 4, 6);
    QApplication app(ProgramArgc(), ProgramArgv());
    Sim other(work, 3);
    Sim chosen(work, 7);
    ASSERT_TRUE(other.ready() && chosen.ready()) << other.output() << chosen.output();
    // The list shows the real device path, so links are resolved before the COM number is added.
    const QString label = QString::fromStdString(fs::canonical(chosen.slave()).string()) + " (COM7)";

    QStringList listed;
    std::string shownWhileConnected, infoWhileConnected;
    Script script(
        {
            {"main panel up", [] { return MainPanel() != nullptr && MainPanel()->isVisible(); },
             [&] {
                 auto *list = qobject_cast<QComboBox *>(Control(PANEL_PORT_CHOICE));
                 list->showPopup(); // the operator opens it: the ports there are now
                 list->hidePopup();
                 for (int i = 0; i < list->count(); i++)
                     listed << list->itemText(i);
                 // Gives -1 when the label is missing, which selects nothing; the check on the
                 // listed names after the run then shows what was there instead.
                 const int at = list->findText(label);
                 list->setCurrentIndex(at);
                 // Qt sends activated only for a choice made by the user, not for setCurrentIndex,
                 // so the signal is raised by hand as a click on the entry would.
                 emit list->activated(at);
                 Click(PANEL_CONNECT);
             }},
            {"connected", [] { return Messages() == "Device is now connected"; },
             [&] {
                 shownWhileConnected =
                     qobject_cast<QComboBox *>(Control(PANEL_PORT_CHOICE))->currentText().toStdString();
                 infoWhileConnected = TextOf(Control(PANEL_CONNECTION_INFO)).toStdString();
                 Click(PANEL_QUIT);
             }},
        },
        scriptDeadlineMs, scriptPollMs);

    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);

    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    // value(0) gives an empty string for an empty list, so the check fails cleanly where an index
    // would be out of range.
    EXPECT_EQ(listed.value(0), "Automatic search");
    EXPECT_TRUE(listed.contains(label)) << listed.join(", ").toStdString();
    EXPECT_TRUE(listed.contains(QString::fromStdString(fs::canonical(other.slave()).string()) + " (COM3)"));
    EXPECT_EQ(shownWhileConnected, label.toStdString());
    EXPECT_EQ(infoWhileConnected, "9600 baud, firmware 2.07.013"); // the saved baud rate, a new file's
    ASSERT_TRUE(chosen.stop() && other.stop());
    EXPECT_TRUE(chosen.heard("PC2DEV"));
    // This simulator was ready and its port was in the list, so its silence shows that Connect
    // kept to the chosen port and did not search.
    EXPECT_FALSE(other.heard("PC2DEV"));
}
