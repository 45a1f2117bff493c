// The Qt toolkit on the program's real resource files: controls, clicks,
// menus, text boxes, LEDs, the event loop, the timer and popups.
#include "PanelFixture.h"

#include "console/QMGen2_About.h"
#include "console/QMGen2_Station.h"
#include "platform/qt/QmLed.h"
#include "platform/qt/QmTimer.h"
#include "platform/qt/UiQt.h"
#include "platform/ui.h"
#include "programstate/QuillmereGen2.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// These names go to load together with a panel's resource ID. The main and about names also serve
// writeVariant as the source from which a test makes an altered copy.
const char mainFile[] = "QuillmereGen2.uir";
const char aboutFile[] = "QMGen2_About.uir";
const char stationFile[] = "QMGen2_Station.uir";

// Selects the branch of expectKind that checks a control, so a new kind needs both an enumerator
// here and a case there.
enum class Kind { Button, Led, TextBox, Entry, Text, Timer, Chart, Ring };

// One expected control. The callback string is compared exactly with the widget's "callback"
// property and, for buttons, with the name recorded on a click. The empty string also matches a
// widget without that property, because an invalid QVariant converts to an empty QString.
struct ControlCase {
    int id;
    Kind kind;
    const char *callback; // "" for none
};

// Read by two tests: one checks each row by its kind, the other clicks the Button rows. A button
// added here is therefore clicked, dimmed and enabled again without further code.
const ControlCase mainControls[] = {
    {PANEL_DISCONNECT, Kind::Button, "DisconnectDeviceButtonCallback"},
    {PANEL_CONNECT, Kind::Button, "ConnectToDeviceButtonCallback"},
    {PANEL_SOLUTION_CAL_LED, Kind::Led, ""},
    {PANEL_BLANK_CAL_LED, Kind::Led, ""},
    {PANEL_CONNECTED_LED, Kind::Led, ""},
    {PANEL_QUIT, Kind::Button, "QuitCallback"},
    {PANEL_MESSAGES, Kind::TextBox, ""},
    {PANEL_SOLUTION_CURRENT, Kind::Entry, ""},
    {PANEL_BLANK_CAL, Kind::Button, "DoBlankCalibrationButtonCallBack"},
    {PANEL_SOLUTION_CAL, Kind::Button, "DoSolutionCalibrationButtonCallBack"},
    {PANEL_STOP_CAL, Kind::Button, "StopCalibrationButtonCallBack"},
    {PANEL_SECOND_TIMER, Kind::Timer, "SecondTimerCallback"},
    {PANEL_READING_CHART, Kind::Chart, ""},
    {PANEL_READING_STATUS, Kind::Text, ""},
    {PANEL_STATION_SUMMARY, Kind::Text, ""},
    {PANEL_RUN_PROGRESS, Kind::Text, ""},
    {PANEL_SESSION_LOG, Kind::Button, "SessionLogButtonCallback"},
    {PANEL_PORT_CHOICE, Kind::Ring, "PortChoiceCallback"},
    {PANEL_CONNECTION_INFO, Kind::Text, ""},
    {PANEL_SERIAL_NUMBER, Kind::Entry, "SerialNumberCallBack"},
};

// In the order that Tab walks them.
const ControlCase stationControls[] = {
    {STATION_OPERATOR_NAME, Kind::Entry, ""},
    {STATION_PRODUCT_NAME, Kind::Entry, ""},
    {STATION_PART_NUMBER, Kind::Entry, ""},
    {STATION_REFERENCE_ID, Kind::Entry, ""},
    {STATION_REFERENCE_DUE, Kind::Entry, ""},
    {STATION_CERTIFICATE_LOCATION, Kind::Entry, ""},
    {STATION_BROWSE, Kind::Button, "Station_BrowseCallBack"},
    {STATION_APPROACH_CHANGE, Kind::Button, "Station_ChangeCallBack"},
    {STATION_SERIAL_CHANGE, Kind::Button, "Station_ChangeCallBack"},
    {STATION_OVERDUE_CHANGE, Kind::Button, "Station_ChangeCallBack"},
    {STATION_OK, Kind::Button, "Station_OkCallBack"},
    {STATION_CANCEL, Kind::Button, "Station_CancelCallBack"},
    {STATION_MESSAGE, Kind::Text, ""},
    {STATION_APPROACH, Kind::Text, ""},
    {STATION_SERIAL_REQUIRED, Kind::Text, ""},
    {STATION_OVERDUE, Kind::Text, ""},
};

// The order of these rows carries no meaning, unlike that of the station table.
const ControlCase aboutControls[] = {
    {ABOUT_CLOSE, Kind::Button, "About_QuitCallBack"},
    {ABOUT_FIRMWARE_VERSION, Kind::Text, ""},
    {ABOUT_SOFTWARE_VERSION, Kind::Text, ""},
    {ABOUT_CONTACT_INFO, Kind::Text, ""},
};

std::string valueOf(int panel, int control) {
    char buffer[256];
    if (GetCtrlVal(panel, control, buffer, sizeof buffer) < 0)
        return "<none>";
    return buffer;
}

// What the platform API answers for each kind of control.
void expectKind(int panel, const ControlCase &c) {
    // The helper is called in loops over a table, so the ID in the trace is what tells which row a
    // failure belongs to.
    SCOPED_TRACE("control " + std::to_string(c.id));
    char buffer[64];
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's loop
    // goes on with the next row. Input mode is accepted for each kind, even for plain text and the
    // timer.
    ASSERT_EQ(SetInputMode(panel, c.id, INPUT_ENABLED), 0);
    switch (c.kind) {
    // A chart also accepts a clear with no data, then falls through to the checks it shares with
    // buttons and timers: a number is accepted without effect, while writing or reading text is
    // refused.
    case Kind::Chart:
        EXPECT_EQ(PlotChartItem(panel, c.id, CHART_CLEAR, 0.0, nullptr), 0);
        [[fallthrough]];
    case Kind::Button:
    case Kind::Timer:
        EXPECT_EQ(SetCtrlVal(panel, c.id, 1), 0); // ignored
        EXPECT_LT(SetCtrlVal(panel, c.id, "x"), 0);
        EXPECT_LT(GetCtrlVal(panel, c.id, buffer, sizeof buffer), 0);
        break;
    // The number is the lamp's state. A lamp has no text, so both text calls must fail.
    case Kind::Led:
        EXPECT_EQ(SetCtrlVal(panel, c.id, 1), 0);
        EXPECT_EQ(SetCtrlAttribute(panel, c.id, ATTR_ON_COLOR, VAL_GREEN), 0);
        EXPECT_LT(SetCtrlVal(panel, c.id, "x"), 0);
        EXPECT_LT(GetCtrlVal(panel, c.id, buffer, sizeof buffer), 0);
        break;
    // The expected "abcd" holds only if the box starts empty, so initial text in the resource
    // would break this check.
    case Kind::TextBox:                           // appends
        EXPECT_EQ(SetCtrlVal(panel, c.id, 1), 0); // ignored
        EXPECT_EQ(SetCtrlVal(panel, c.id, "ab"), 0);
        EXPECT_EQ(SetCtrlVal(panel, c.id, "cd"), 0);
        EXPECT_EQ(valueOf(panel, c.id), "abcd");
        break;
    // The braces are needed because later case labels may not jump past the initialisation of
    // value. Item "b" (value 2) enters the emptied list and becomes the choice. Then "a" (value 1)
    // goes in front of it at index 0. Reading 2 shows that the choice follows the item, not the
    // position, which would give 1.
    case Kind::Ring: { // items with values, one chosen
        int value = -1;
        EXPECT_LT(SetCtrlVal(panel, c.id, "x"), 0);
        EXPECT_EQ(ClearListCtrl(panel, c.id), 0);
        EXPECT_LT(GetCtrlVal(panel, c.id, &value), 0); // no item
        EXPECT_EQ(InsertListItem(panel, c.id, -1, "b", 2), 0);
        EXPECT_EQ(InsertListItem(panel, c.id, 0, "a", 1), 0);
        EXPECT_EQ(GetCtrlVal(panel, c.id, &value), 0);
        EXPECT_EQ(value, 2); // the first item inserted stays chosen
        // The choice is set by value, not by index: index 1 is now "b" with value 2, so reading
        // back 1 means that "a" was chosen.
        EXPECT_EQ(SetCtrlVal(panel, c.id, 1), 0);
        EXPECT_EQ(GetCtrlVal(panel, c.id, &value), 0);
        EXPECT_EQ(value, 1);
        EXPECT_LT(SetCtrlVal(panel, c.id, 3), 0); // no such item
        break;
    }
    // The second text must replace the first, where a text box would give "abcd". Deleting lines
    // is refused because that call is for text boxes.
    case Kind::Entry:
    case Kind::Text:                              // replace
        EXPECT_EQ(SetCtrlVal(panel, c.id, 1), 0); // ignored
        EXPECT_LT(DeleteTextBoxLines(panel, c.id, 0, -1), 0);
        EXPECT_EQ(SetCtrlVal(panel, c.id, "ab"), 0);
        EXPECT_EQ(SetCtrlVal(panel, c.id, "cd"), 0);
        EXPECT_EQ(valueOf(panel, c.id), "cd");
        break;
    }
    // Only lamps have an on-colour; for any other kind the attribute must be refused, not silently
    // accepted.
    if (c.kind != Kind::Led) {
        EXPECT_LT(SetCtrlAttribute(panel, c.id, ATTR_ON_COLOR, VAL_GREEN), 0);
    }
    // The platform calls cannot tell which callback is bound, so the rest is read from the Qt
    // widget behind the control.
    QWidget *w = UiQt_ControlWidget(panel, c.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->property("callback").toString().toStdString(), c.callback);
    if (c.kind == Kind::Text) {
        // Named by what it shows; its purpose is its description.
        EXPECT_TRUE(w->accessibleName().isEmpty());
        EXPECT_FALSE(w->accessibleDescription().isEmpty());
    } else if (c.kind != Kind::Timer) {
        // Controls the operator works with or reads as a state need a fixed name for screen
        // readers. The timer shows nothing and is left out.
        EXPECT_FALSE(w->accessibleName().isEmpty());
    }
}

// A null widget fails the test here without being dereferenced, but the ASSERT returns only from
// this helper, so the caller carries on.
void click(QWidget *w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton);
}

// Gives nullptr when the control is not a QmTimer. The ID belongs to the main panel, so pass only
// handles loaded from that resource.
QmTimer *timerOf(int panel) {
    return qobject_cast<QmTimer *>(UiQt_ControlWidget(panel, PANEL_SECOND_TIMER));
}

// Counts hidden windows too, so a panel that was built but never displayed still shows up.
int topLevelCount() {
    return static_cast<int>(QApplication::topLevelWidgets().size());
}

} // namespace

using UiQtPanels = PanelFixture;

TEST_F(UiQtPanels, MainPanelHasEveryControlOfItsTableWithItsKindAndCallback) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    for (const ControlCase &c : mainControls)
        expectKind(panel, c);
    // These IDs have no row in the table. Refusing them shows that an ID with no control behind it
    // is an error and is not mapped to a neighbour.
    for (int missing : {7, 9, 16})
        EXPECT_LT(SetInputMode(panel, missing, INPUT_ENABLED), 0) << missing;

    EXPECT_EQ(qobject_cast<QLineEdit *>(control(panel, PANEL_SOLUTION_CURRENT))->maxLength(), 99);
    // By now expectKind has set this timer to INPUT_ENABLED, which must leave it running. The
    // interval has not been touched and is the resource's own: one tick a second.
    QmTimer *timer = timerOf(panel);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(timer->isRunning());
    EXPECT_FALSE(UiQt_PanelWidget(panel)->windowTitle().isEmpty());
}

TEST_F(UiQtPanels, ResourceStartsWithBothCalibrationLedsLitAndTheConnectionLedOff) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    // The values are read straight after loading, before any SetCtrlVal, so they can only come
    // from the resource. This needs a fresh panel, since expectKind switches each lamp on.
    const std::pair<int, int> leds[] = {
        {PANEL_SOLUTION_CAL_LED, 1}, {PANEL_BLANK_CAL_LED, 1}, {PANEL_CONNECTED_LED, 0}};
    for (auto [id, value] : leds)
        EXPECT_EQ(qobject_cast<QmLed *>(control(panel, id))->value(), value) << id;
}

TEST_F(UiQtPanels, AboutPanelHasItsControls) {
    const int panel = load(aboutFile, ABOUT);
    ASSERT_GT(panel, 0);
    for (const ControlCase &c : aboutControls)
        expectKind(panel, c);
    // The contact block's CR LF line ends become lines.
    ASSERT_EQ(SetCtrlVal(panel, ABOUT_CONTACT_INFO, "Company\r\nStreet\r\nLocal: 1"), 0);
    EXPECT_EQ(valueOf(panel, ABOUT_CONTACT_INFO), "Company\nStreet\nLocal: 1");
}

TEST_F(UiQtPanels, ButtonsRunTheirCallbackOnClickOnlyWhileEnabled) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    // The panel is displayed first, so that the simulated clicks land on visible widgets.
    DisplayPanel(panel);
    for (const ControlCase &c : mainControls) {
        if (c.kind != Kind::Button)
            continue;
        SCOPED_TRACE(c.callback);
        // Emptying the record for each button makes entry 0 the click just made, and lets the
        // counts 1, 1 and 2 below be read per button.
        calls().clear();
        click(control(panel, c.id));
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_EQ(calls()[0].name, c.callback);
        EXPECT_EQ(calls()[0].a, panel);
        EXPECT_EQ(calls()[0].b, c.id);
        EXPECT_EQ(calls()[0].c, EVENT_COMMIT);

        // The click while dimmed must leave the count at 1. The click after enabling raises it to
        // 2, which shows that dimming blocks the callback without unbinding it.
        ASSERT_EQ(SetInputMode(panel, c.id, INPUT_DIMMED), 0);
        EXPECT_FALSE(control(panel, c.id)->isEnabled());
        click(control(panel, c.id));
        EXPECT_EQ(calls().size(), 1u) << "a dimmed button ran its callback";
        ASSERT_EQ(SetInputMode(panel, c.id, INPUT_ENABLED), 0);
        click(control(panel, c.id));
        EXPECT_EQ(calls().size(), 2u);
    }
}

TEST_F(UiQtPanels, FaultyOrMissingResourcesFailToLoadAndLeaveNoWindow) {
    // Each call replaces one text of the main resource and saves the result under a new name: an
    // unknown callback, one control number changed so that two are equal, a menu callback on a
    // control, and a missing closing tag. The old texts must match the resource as written, or the
    // copies would lack their defect.
    writeVariant(mainFile, "QuitCallback", "NoSuchCallback", "unknown.uir");
    writeVariant(mainFile, "<number>14</number>", "<number>13</number>", "duplicate.uir");
    writeVariant(mainFile, "QuitCallback", "MenuAboutCallBack", "menu-as-control.uir");
    writeVariant(mainFile, "</ui>", "", "truncated.uir");
    // The second row uses the intact file with a resource ID it does not contain, so the ID is
    // checked apart from the file. The last row gives an empty file name.
    const struct {
        const char *file;
        int resourceId;
    } cases[] = {
        {"missing.uir", 1},
        {mainFile, 2},
        {"unknown.uir", 1},
        {"duplicate.uir", 1},
        {"menu-as-control.uir", 1},
        {"truncated.uir", 1},
        {"", 1},
    };
    // Taken before the failing loads. A load that gave up halfway and left its half-built window
    // behind would raise the count, even if the window was never shown.
    const int windowsBefore = topLevelCount();
    for (const auto &c : cases)
        EXPECT_LT(load(c.file, c.resourceId), 0) << c.file << " " << c.resourceId;
    EXPECT_LT(LoadPanel(0, nullptr, 1), 0);
    EXPECT_LT(LoadPanel(12345, mainFile, 1), 0) << "unknown parent";
    EXPECT_EQ(topLevelCount(), windowsBefore);
}

TEST_F(UiQtPanels, MenuBarStaysHiddenUntilBoundAndRunsMenuCallbacks) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
    // The bar is created along with the panel and merely stays hidden. LoadMenuBar must bind and
    // show this same widget, as the later comparison with UiQt_MenuBarWidget checks.
    QMenuBar *bar = UiQt_PanelWidget(panel)->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());

    // Both refusals come before the valid call, so they also show that a failed attempt does not
    // stop a later one from binding the bar.
    EXPECT_LT(LoadMenuBar(panel, aboutFile, MENUBAR), 0) << "another file's menu bar";
    EXPECT_LT(LoadMenuBar(panel, mainFile, 7), 0) << "no such menu bar";
    const int menuBar = LoadMenuBar(panel, mainFile, MENUBAR);
    ASSERT_GT(menuBar, 0);
    // Menu bars and panels need different handles, because a menu callback receives both of them.
    EXPECT_NE(menuBar, panel);
    EXPECT_EQ(UiQt_MenuBarWidget(menuBar), bar);
    EXPECT_TRUE(bar->isVisible());

    const std::pair<int, const char *> items[] = {{MENUBAR_HELP_QUICKSTART, "MenuQuickStartGuideCallBack"},
                                                  {MENUBAR_HELP_MANUAL, "MenuSoftwareManualCallBack"},
                                                  {MENUBAR_HELP_ABOUT, "MenuAboutCallBack"},
                                                  {MENUBAR_STATION_DETAILS, "MenuStationDetailsCallBack"}};
    // A menu callback gets the menu bar, the item and then the panel. A control callback gets the
    // panel, the control and then the event, so the third value means something different here.
    for (auto [item, name] : items) {
        calls().clear();
        QAction *action = UiQt_MenuItemAction(menuBar, item);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
        ASSERT_EQ(calls().size(), 1u) << name;
        EXPECT_EQ(calls()[0].name, name);
        EXPECT_EQ(calls()[0].a, menuBar);
        EXPECT_EQ(calls()[0].b, item);
        EXPECT_EQ(calls()[0].c, panel);
    }
    // The items sit in the Help menu, which carries its own ID.
    QAction *about = UiQt_MenuItemAction(menuBar, MENUBAR_HELP_ABOUT);
    ASSERT_FALSE(about->associatedObjects().isEmpty());
    bool inHelpMenu = false;
    // An action may be attached to several objects, so one owner that is a QMenu with the right ID
    // is enough.
    for (QObject *owner : about->associatedObjects())
        inHelpMenu |=
            qobject_cast<QMenu *>(owner) != nullptr && owner->property("ctrlId").toInt() == MENUBAR_HELP;
    EXPECT_TRUE(inHelpMenu);
}

TEST_F(UiQtPanels, ADimmedMenuItemIsGreyedAndRunsNothing) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    const int menuBar = LoadMenuBar(panel, mainFile, MENUBAR);
    ASSERT_GT(menuBar, 0);
    QAction *details = UiQt_MenuItemAction(menuBar, MENUBAR_STATION_DETAILS);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->text(), "&Details...");

    ASSERT_EQ(SetMenuBarAttribute(menuBar, MENUBAR_STATION_DETAILS, ATTR_DIMMED, 1), 0);
    EXPECT_FALSE(details->isEnabled());
    // A disabled action emits nothing when triggered, so the count stays 0. The same trigger after
    // enabling gives 1, which rules out an item that was simply never bound.
    details->trigger();
    EXPECT_EQ(countOf("MenuStationDetailsCallBack"), 0);
    ASSERT_EQ(SetMenuBarAttribute(menuBar, MENUBAR_STATION_DETAILS, ATTR_DIMMED, 0), 0);
    details->trigger();
    EXPECT_EQ(countOf("MenuStationDetailsCallBack"), 1);

    // One wrong argument at a time: an unknown item, a value other than 0 or 1, an attribute that
    // menu items do not have, and a handle that is no menu bar.
    EXPECT_LT(SetMenuBarAttribute(menuBar, 99, ATTR_DIMMED, 1), 0);
    EXPECT_LT(SetMenuBarAttribute(menuBar, MENUBAR_STATION_DETAILS, ATTR_DIMMED, 2), 0);
    EXPECT_LT(SetMenuBarAttribute(menuBar, MENUBAR_STATION_DETAILS, ATTR_ON_COLOR, 1), 0);
    EXPECT_LT(SetMenuBarAttribute(menuBar + 100, MENUBAR_STATION_DETAILS, ATTR_DIMMED, 1), 0);
}

TEST_F(UiQtPanels, StationPanelHasItsControlsNamedLabelledAndInTabOrder) {
    const int panel = load(stationFile, STATION);
    ASSERT_GT(panel, 0);
    for (const ControlCase &c : stationControls)
        expectKind(panel, c);
    QWidget *top = UiQt_PanelWidget(panel);
    EXPECT_FALSE(top->windowTitle().isEmpty());
    // Each entry has a label with a mnemonic that leads to it; no mnemonic twice.
    QStringList mnemonics;
    // Only labels with a buddy lead to an entry. The others just show text and need no mnemonic.
    for (QLabel *label : top->findChildren<QLabel *>()) {
        if (label->buddy() == nullptr)
            continue;
        const qsizetype amp = label->text().indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << label->text().toStdString();
        // The mnemonic is the letter after the ampersand, so "&Name" would give "n". It is lowered
        // because Alt shortcuts ignore case, and "N" and "n" would clash.
        mnemonics << label->text().mid(amp + 1, 1).toLower();
    }
    // Buttons and labels share one set of Alt keys in the window, so their letters go into the
    // same list.
    for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
        const qsizetype amp = button->text().indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << button->text().toStdString();
        mnemonics << button->text().mid(amp + 1, 1).toLower();
    }
    // Six entry labels and six buttons make 12. A control added to the panel with a mnemonic
    // changes this number.
    EXPECT_EQ(mnemonics.size(), 12);
    // removeDuplicates returns how many strings it dropped, so 0 means that all the letters
    // differ.
    EXPECT_EQ(mnemonics.removeDuplicates(), 0) << mnemonics.join(',').toStdString();
    // The count above does not say which entry a label leads to, so each entry is looked up among
    // the buddies.
    for (int id : {STATION_OPERATOR_NAME, STATION_PRODUCT_NAME, STATION_PART_NUMBER, STATION_REFERENCE_ID,
                   STATION_REFERENCE_DUE, STATION_CERTIFICATE_LOCATION}) {
        bool labelled = false;
        for (QLabel *label : top->findChildren<QLabel *>())
            labelled |= label->buddy() == control(panel, id);
        EXPECT_TRUE(labelled) << id;
    }
    // Tab walks the entries, then Browse, the three Change buttons, OK and Cancel.
    QWidget *w = control(panel, STATION_OPERATOR_NAME);
    // The walk starts at row 0 and compares rows 1 to 11. The first 12 rows of the table must
    // therefore stay the focusable ones in Tab order, with the text rows after them.
    for (size_t i = 1; i < 12; i++) {
        w = w->nextInFocusChain();
        // Qt's focus chain also holds widgets that Tab passes over, such as labels, so those are
        // skipped before comparing.
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
        EXPECT_EQ(w, control(panel, stationControls[i].id)) << i;
    }
}

TEST_F(UiQtPanels, FolderChooserGivesTheChosenFolderOrNothingWhenCancelled) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
    const QString chosenDir = QString::fromStdString(dir.file("records"));
    // The folder has to exist, because a chooser in directory mode does not accept a path that is
    // missing.
    ASSERT_TRUE(QDir().mkpath(chosenDir));

    // The operator: picks `chosenDir` (accept) or cancels.
    bool accept = true;
    QString title, startedIn;
    bool dirsOnly = false;
    // DirSelectPopup blocks until its dialog ends, so a timer started beforehand has to play the
    // operator from inside the dialog's own event loop. Ticks that find no file dialog do nothing.
    QTimer operatorPicks;
    QObject::connect(&operatorPicks, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        title = dialog->windowTitle();
        startedIn = dialog->directory().absolutePath();
        dirsOnly =
            dialog->fileMode() == QFileDialog::Directory && dialog->testOption(QFileDialog::ShowDirsOnly);
        if (accept) {
            // Typed into the chooser's name field: taken as it stands.
            if (auto *typed = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                typed->setText(chosenDir);
            // The call stays virtual, so QFileDialog's own accept still runs and takes up the
            // typed folder.
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it; the dialog takes it as OK
        } else {
            dialog->reject();
        }
    });
    operatorPicks.start(5);

    // The marker text tells a buffer that was written from one left alone. The result is 1 for a
    // chosen folder, 0 for a cancelled dialog and negative for an error.
    char path[512] = "unchanged";
    EXPECT_EQ(DirSelectPopup(dir.path().c_str(), "Certificate Storage Location", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), QDir::toNativeSeparators(chosenDir).toStdString());
    EXPECT_EQ(title, "Certificate Storage Location");
    EXPECT_EQ(startedIn.toStdString(), dir.path());
    EXPECT_TRUE(dirsOnly);

    accept = false;
    // The first call overwrote the marker, so it is put back before the cancelled one.
    std::strcpy(path, "unchanged");
    EXPECT_EQ(DirSelectPopup("", "Certificate Storage Location", path, sizeof path), 0);
    EXPECT_STREQ(path, "unchanged");
    EXPECT_EQ(startedIn, QDir::currentPath()); // "": the working directory

    accept = true;
    // Four bytes cannot hold the chosen path. Unlike GetCtrlVal, which cuts text to fit, the
    // chooser must fail and leave the buffer as it was, since a shortened path would name another
    // folder.
    char tooSmall[4] = "abc";
    EXPECT_LT(DirSelectPopup(dir.path().c_str(), "t", tooSmall, sizeof tooSmall), 0);
    EXPECT_STREQ(tooSmall, "abc");
    operatorPicks.stop();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(UiQtPanels, MenuBarWithAnUnknownCallbackFailsAndStaysInert) {
    // This comes before load so that the menu callbacks are already unknown when the resource is
    // read. Loading the panel must still succeed; only binding the menu bar may fail.
    useControlCallbacksOnly();
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0) << "the panel itself needs no menu callback";
    DisplayPanel(panel);
    EXPECT_LT(LoadMenuBar(panel, mainFile, MENUBAR), 0);
    QMenuBar *bar = UiQt_PanelWidget(panel)->findChild<QMenuBar *>();
    EXPECT_FALSE(bar->isVisible());
    // Triggering each action under the panel catches a half-bound bar: items connected before the
    // unknown callback was met would record a call here.
    for (QAction *action : UiQt_PanelWidget(panel)->findChildren<QAction *>())
        action->trigger();
    EXPECT_TRUE(calls().empty());
}

TEST_F(UiQtPanels, TextBoxAppendsAndDeletesLines) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    // Each row deletes count lines from index first out of l0 to l3, where -1 means up to the end.
    // {1, 2} removes l1 and l2. {3, 5} asks for more than is left and removes just l3. {1, 0}
    // removes nothing.
    const struct {
        int first;
        int count;
        const char *after;
    } cases[] = {
        {0, -1, ""},       {0, 1, "l1\nl2\nl3"}, {1, 2, "l0\nl3"},
        {2, -1, "l0\nl1"}, {3, 5, "l0\nl1\nl2"}, {1, 0, "l0\nl1\nl2\nl3"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(DeleteTextBoxLines(panel, PANEL_MESSAGES, 0, -1), 0);
        // The box adds no line break between two writes, so the newline after l1 is what puts l2
        // on a line of its own. CR LF must come back as a single newline.
        ASSERT_EQ(SetCtrlVal(panel, PANEL_MESSAGES, "l0\r\nl1\n"), 0);
        ASSERT_EQ(SetCtrlVal(panel, PANEL_MESSAGES, "l2\nl3"), 0);
        ASSERT_EQ(DeleteTextBoxLines(panel, PANEL_MESSAGES, c.first, c.count), 0);
        EXPECT_EQ(valueOf(panel, PANEL_MESSAGES), c.after) << c.first << "," << c.count;
    }
    // The last row of the table deletes nothing, so the box still holds four lines with indices 0
    // to 3, and 4 is the first one past the end. Adding another row after it would change what
    // these checks start from.
    EXPECT_LT(DeleteTextBoxLines(panel, PANEL_MESSAGES, 4, 1), 0) << "past the last line";
    EXPECT_EQ(valueOf(panel, PANEL_MESSAGES), "l0\nl1\nl2\nl3");
    EXPECT_LT(DeleteTextBoxLines(panel, PANEL_MESSAGES, -1, 1), 0);
    EXPECT_LT(DeleteTextBoxLines(panel, PANEL_MESSAGES, 0, -2), 0);

    // The message box as the program uses it: delete all, then put the text.
    DeleteTextBoxLines(panel, PANEL_MESSAGES, 0, -1);
    SetCtrlVal(panel, PANEL_MESSAGES, "Connecting to device...Please wait...");
    DeleteTextBoxLines(panel, PANEL_MESSAGES, 0, -1);
    SetCtrlVal(panel, PANEL_MESSAGES, "second");
    EXPECT_EQ(valueOf(panel, PANEL_MESSAGES), "second");
}

TEST_F(UiQtPanels, GetCtrlValCopiesUtf8AndTruncatesBetweenCharacters) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    // The size includes the terminator: "14.9" fits in 5 bytes, 3 leave room for "14", and 1 holds
    // just the terminator. In the last rows the middle character takes two bytes. Size 3 has room
    // for "a" and half of it, so the half is dropped; size 4 holds both characters.
    const struct {
        const char *text;
        int size;
        const char *expected;
    } cases[] = {
        {"14.9", 10, "14.9"},
        {"14.9", 5, "14.9"},
        {"14.9", 3, "14"},
        {"14.9", 1, ""},
        {"a\xC3\xA9z", 5, "a\xC3\xA9z"},
        {"a\xC3\xA9z", 3, "a"},
        {"a\xC3\xA9z", 4, "a\xC3\xA9"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(SetCtrlVal(panel, PANEL_SOLUTION_CURRENT, c.text), 0);
        char buffer[16];
        // The fill makes a write beyond the given size visible. The largest size is 10, so the
        // byte checked at buffer[c.size] still lies inside the 16-byte array.
        std::memset(buffer, 'X', sizeof buffer);
        ASSERT_EQ(GetCtrlVal(panel, PANEL_SOLUTION_CURRENT, buffer, c.size), 0);
        EXPECT_STREQ(buffer, c.expected) << c.text << " into " << c.size;
        EXPECT_EQ(buffer[c.size], 'X') << "wrote past the buffer";
    }
    // With size 0 there is no room even for a terminator, so the call must fail without touching
    // the buffer.
    char untouched[4] = "abc";
    EXPECT_LT(GetCtrlVal(panel, PANEL_SOLUTION_CURRENT, untouched, 0), 0);
    EXPECT_LT(GetCtrlVal(panel, PANEL_SOLUTION_CURRENT, nullptr, 4), 0);
    EXPECT_STREQ(untouched, "abc");
}

TEST_F(UiQtPanels, LedColoursTakeEffectAtOnceAndAreDescribed) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    auto *led = qobject_cast<QmLed *>(control(panel, PANEL_CONNECTED_LED));
    ASSERT_NE(led, nullptr);
    SetCtrlAttribute(panel, PANEL_CONNECTED_LED, ATTR_OFF_COLOR, VAL_RED);
    SetCtrlAttribute(panel, PANEL_CONNECTED_LED, ATTR_ON_COLOR, VAL_GREEN);
    SetCtrlVal(panel, PANEL_CONNECTED_LED, 0);
    // The mask removes the alpha byte that QRgb keeps on top: opaque red is 0xFFFF0000 and becomes
    // 0xFF0000.
    EXPECT_EQ(led->shownColor().rgb() & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(led->accessibleDescription(), "not connected: off, red");
    SetCtrlVal(panel, PANEL_CONNECTED_LED, 1);
    EXPECT_EQ(led->shownColor().rgb() & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(led->accessibleDescription(), "connected: on, green");
    // White: a stopped or idle calibration, and the other half of the blink.
    SetCtrlAttribute(panel, PANEL_CONNECTED_LED, ATTR_ON_COLOR, VAL_WHITE);
    EXPECT_EQ(led->shownColor().rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(led->accessibleDescription(), "connected: on, white");
    // The lamp is already on and no value is set afterwards, so the colour call alone has to
    // repaint it. A colour without a known name is described by its hex digits.
    SetCtrlAttribute(panel, PANEL_CONNECTED_LED, ATTR_ON_COLOR, 0x123456);
    EXPECT_EQ(led->shownColor().rgb() & 0xFFFFFF, 0x123456u) << "an on-colour change shows at once";
    EXPECT_EQ(led->accessibleDescription(), "connected: on, #123456");
    EXPECT_FALSE(led->accessibleName().isEmpty());

    // Colours run from 0 to 0xFFFFFF, so 0x1000000 is the first value too large. After the refused
    // calls the lamp must still show the last valid colour.
    EXPECT_LT(SetCtrlAttribute(panel, PANEL_CONNECTED_LED, 601, VAL_RED), 0);
    EXPECT_LT(SetCtrlAttribute(panel, PANEL_CONNECTED_LED, ATTR_ON_COLOR, 0x1000000), 0);
    EXPECT_LT(SetCtrlAttribute(panel, PANEL_CONNECTED_LED, ATTR_ON_COLOR, -1), 0);
    EXPECT_EQ(led->shownColor().rgb() & 0xFFFFFF, 0x123456u);
}

TEST_F(UiQtPanels, UnknownOrDiscardedHandlesAreRefused) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    const int menuBar = LoadMenuBar(panel, mainFile, MENUBAR);
    ASSERT_GT(menuBar, 0);
    // QPointer becomes null when its object is destroyed. Checking it right after DiscardPanel
    // shows that the widget is deleted at once when no callback of the panel is running.
    QPointer<QWidget> widget = UiQt_PanelWidget(panel);
    ASSERT_EQ(DiscardPanel(panel), 0);
    EXPECT_TRUE(widget.isNull()) << "the panel's widget is gone";
    EXPECT_EQ(UiQt_MenuBarWidget(menuBar), nullptr) << "its menu bar went with it";

    char buffer[8];
    // The first two handles were valid a moment ago, the other three stand for none. Discarding a
    // panel twice is covered too, and must be an error, not a crash.
    for (int handle : {panel, menuBar, 0, -1, 9999}) {
        SCOPED_TRACE(handle);
        EXPECT_LT(DisplayPanel(handle), 0);
        EXPECT_LT(DiscardPanel(handle), 0);
        EXPECT_LT(SetPanelAttribute(handle, ATTR_CLOSE_CTRL, PANEL_QUIT), 0);
        EXPECT_LT(SetCtrlVal(handle, PANEL_CONNECTED_LED, 1), 0);
        EXPECT_LT(SetCtrlVal(handle, PANEL_MESSAGES, "x"), 0);
        EXPECT_LT(GetCtrlVal(handle, PANEL_SOLUTION_CURRENT, buffer, sizeof buffer), 0);
        EXPECT_LT(SetCtrlAttribute(handle, PANEL_CONNECTED_LED, ATTR_ON_COLOR, VAL_RED), 0);
        EXPECT_LT(SetInputMode(handle, PANEL_QUIT, INPUT_DIMMED), 0);
        EXPECT_LT(DeleteTextBoxLines(handle, PANEL_MESSAGES, 0, -1), 0);
        EXPECT_LT(LoadMenuBar(handle, mainFile, MENUBAR), 0);
        EXPECT_EQ(UiQt_PanelWidget(handle), nullptr);
    }
}

TEST_F(UiQtPanels, CallbackMayDiscardItsOwnPanel) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
    QPointer<QWidget> widget = UiQt_PanelWidget(panel);
    // The panel is discarded while its button's click is still being handled further up the stack.
    // Destroying the widgets there would leave Qt working on freed objects, so the handle dies and
    // the window hides at once, while the deletion waits.
    onCall = [](const CallRecord &call) { EXPECT_EQ(DiscardPanel(call.a), 0); };
    click(control(panel, PANEL_QUIT));
    ASSERT_EQ(countOf("QuitCallback"), 1);
    EXPECT_EQ(UiQt_PanelWidget(panel), nullptr);
    ASSERT_FALSE(widget.isNull()) << "deleted under its own callback";
    EXPECT_FALSE(widget->isVisible());
    // No event loop runs in this test, so the pending deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}

TEST_F(UiQtPanels, CloseBoxRunsTheCloseControlWhileEnabledAndNeverClosesTheWindow) {
    const int panel = load(aboutFile, ABOUT);
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
    QWidget *window = UiQt_PanelWidget(panel);

    // close() returns false when the window refuses the close event, which it must do with or
    // without a close control.
    EXPECT_FALSE(window->close()) << "no close control yet";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(calls().empty());

    EXPECT_LT(SetPanelAttribute(panel, ATTR_CLOSE_CTRL, 9), 0) << "no such control";
    EXPECT_LT(SetPanelAttribute(panel, 601, 1), 0);
    ASSERT_EQ(SetPanelAttribute(panel, ATTR_CLOSE_CTRL, ABOUT_CLOSE), 0);
    // The close box stands in for a click: the callback gets the same panel, control and event as
    // from the button, and the window stays open. Closing it is left to the callback.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].name, "About_QuitCallBack");
    EXPECT_EQ(calls()[0].a, panel);
    EXPECT_EQ(calls()[0].b, ABOUT_CLOSE);
    EXPECT_EQ(calls()[0].c, EVENT_COMMIT);

    SetInputMode(panel, ABOUT_CLOSE, INPUT_DIMMED);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(calls().size(), 1u) << "the close box ran a dimmed control";
}

TEST_F(UiQtPanels, NestedRunUserInterfaceEndsInnermostFirst) {
    EXPECT_LT(QuitUserInterface(0), 0) << "no loop runs";
    std::vector<std::string> order;
    // Nothing happens until RunUserInterface starts the outer loop below. This step then runs
    // inside it and starts the inner loop, so two levels are active.
    QTimer::singleShot(0, [&] {
        order.push_back("inner starts");
        // Queued before the inner loop starts, so it fires inside that loop. The first value, 7,
        // is what the inner level returns; the second call must neither replace it nor end the
        // outer level.
        QTimer::singleShot(0, [] {
            // Twice in one pass: still only the inner level ends.
            QuitUserInterface(7);
            QuitUserInterface(8);
        });
        const int inner = RunUserInterface();
        order.push_back("inner returned " + std::to_string(inner));
        // The 20 ms give a wrongly ended outer loop time to return. In that case "outer still
        // runs" would be missing from the list and the outer result would not be 3.
        QTimer::singleShot(20, [&] {
            order.push_back("outer still runs");
            QuitUserInterface(3);
        });
    });
    const int outer = RunUserInterface();
    order.push_back("outer returned " + std::to_string(outer));
    EXPECT_EQ(order, (std::vector<std::string>{"inner starts", "inner returned 7", "outer still runs",
                                               "outer returned 3"}));
}

TEST_F(UiQtPanels, TimerTicksRunItsCallbackUntilDimmed) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    // A short interval keeps the test from waiting for real seconds.
    timerOf(panel)->setInterval(10);
    onCall = [](const CallRecord &call) {
        // A call is recorded before onCall runs, so the count already includes the current tick.
        // Quitting on the third one therefore leaves exactly three records.
        if (call.name == "SecondTimerCallback" && countOf("SecondTimerCallback") == 3)
            QuitUserInterface(0);
    };
    EXPECT_EQ(RunUserInterface(), 0);
    ASSERT_EQ(countOf("SecondTimerCallback"), 3);
    for (const CallRecord &call : calls()) {
        EXPECT_EQ(call.a, panel);
        EXPECT_EQ(call.b, PANEL_SECOND_TIMER);
        EXPECT_EQ(call.c, EVENT_TIMER_TICK);
    }

    // For a timer, dimming means stopping and enabling means starting again.
    ASSERT_EQ(SetInputMode(panel, PANEL_SECOND_TIMER, INPUT_DIMMED), 0);
    EXPECT_FALSE(timerOf(panel)->isRunning());
    ASSERT_EQ(SetInputMode(panel, PANEL_SECOND_TIMER, INPUT_ENABLED), 0);
    EXPECT_TRUE(timerOf(panel)->isRunning());
}

TEST_F(UiQtPanels, WaitForSystemEventsSleepsUntilATickAndProcessSystemEventsDoesNot) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    // With the next tick a minute away, a ProcessSystemEvents that waited for an event would hold
    // up the test noticeably.
    timerOf(panel)->setInterval(60000);
    ProcessSystemEvents();
    ProcessSystemEvents(); // returns although nothing is due for a minute
    EXPECT_EQ(countOf("SecondTimerCallback"), 0);

    timerOf(panel)->setInterval(50);
    ProcessSystemEvents();
    int waits = 0;
    // The limit stops the loop if each wait returns at once and no tick arrives. The number of
    // waits is what is judged afterwards.
    while (countOf("SecondTimerCallback") == 0 && waits < 1000) {
        ASSERT_EQ(WaitForSystemEvents(), 0);
        ++waits;
    }
    EXPECT_EQ(countOf("SecondTimerCallback"), 1);
    // A wait that sleeps needs a handful of calls for one tick; one that
    // spins needs thousands.
    EXPECT_LE(waits, 10);
}

TEST_F(UiQtPanels, MessagePopupIsModalWithOneButtonAndTheTimerTicksUnderIt) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
    timerOf(panel)->setInterval(10);

    QString title, text;
    int buttons = 0;
    QTimer operatorReads;
    // MessagePopup blocks, so this timer reads and closes the box from inside the popup's loop. OK
    // is pressed only after three panel ticks, so a popup that held up the panel's timer would
    // never be closed.
    QObject::connect(&operatorReads, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr || countOf("SecondTimerCallback") < 3)
            return;
        title = box->windowTitle();
        text = box->text();
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    operatorReads.start(5);
    EXPECT_EQ(MessagePopup("Solution Calibration", "Invalid <solution> current"), 0);
    operatorReads.stop();

    EXPECT_GE(countOf("SecondTimerCallback"), 3);
    EXPECT_EQ(title, "Solution Calibration");
    EXPECT_EQ(text, "Invalid <solution> current");
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A screen reader gets what a label shows: a resource's fixed name would hide
// it, so that name becomes the label's description, and the text its name.
TEST_F(UiQtPanels, LabelsReadTheTextTheyShowWithTheirPurposeAsDescription) {
    // Makes a copy in which the label's purpose is stored as its name instead of its description;
    // both files must then read alike. The searched text spans a line break and six spaces, so it
    // depends on the layout of the resource file.
    writeVariant(aboutFile, "name=\"accessibleDescription\">\n      <string>Software version",
                 "name=\"accessibleName\">\n      <string>Software version", "named-label.uir");
    for (const char *file : {aboutFile, "named-label.uir"}) {
        const int panel = load(file, ABOUT);
        ASSERT_GT(panel, 0) << file;
        QWidget *label = control(panel, ABOUT_SOFTWARE_VERSION);
        ASSERT_EQ(SetCtrlVal(panel, ABOUT_SOFTWARE_VERSION, "QM2 Software Version: 1.40"), 0);
        // Asks through the interface a screen reader uses, because the name wanted here is worked
        // out from the shown text and is not stored in the widget's own accessibleName.
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->text(QAccessible::Name), "QM2 Software Version: 1.40") << file;
        EXPECT_EQ(reader->text(QAccessible::Description), "Software version") << file;
        // The same interface is asked again, so the name must follow the text and not be kept from
        // the first query.
        SetCtrlVal(panel, ABOUT_SOFTWARE_VERSION, "QM2 Software Version: 1.41");
        EXPECT_EQ(reader->text(QAccessible::Name), "QM2 Software Version: 1.41") << file;
    }
}

// The timer callback here blinks the blank indicator for two ticks, as the
// program does; what the program sets outside a tick is steady.
TEST_F(UiQtPanels, IndicatorsSayWhatTheirStateMeansAndBlinkingIsTakenFromTheTimer) {
    const int panel = load(mainFile, PANEL);
    ASSERT_GT(panel, 0);
    auto *connection = qobject_cast<QmLed *>(control(panel, PANEL_CONNECTED_LED));
    auto *blank = qobject_cast<QmLed *>(control(panel, PANEL_BLANK_CAL_LED));
    ASSERT_NE(connection, nullptr);
    ASSERT_NE(blank, nullptr);
    SetCtrlAttribute(panel, PANEL_CONNECTED_LED, ATTR_OFF_COLOR, VAL_RED);
    SetCtrlVal(panel, PANEL_CONNECTED_LED, 0);
    EXPECT_EQ(connection->accessibleDescription(), "not connected: off, red");
    // No on-colour has been set for this lamp, so the green described next is the resource's own.
    SetCtrlVal(panel, PANEL_CONNECTED_LED, 1);
    EXPECT_EQ(connection->accessibleDescription(), "connected: on, green");

    // A lamp that can blink claims no meaning before a tick has settled it:
    // green is also where a blink starts.
    SetCtrlAttribute(panel, PANEL_BLANK_CAL_LED, ATTR_ON_COLOR, VAL_GREEN);
    EXPECT_EQ(blank->accessibleDescription(), "on, green");

    std::vector<std::string> seen; // at the start of each tick
    timerOf(panel)->setInterval(10);
    // Each tick first notes the state left by the one before and only then changes it. Tick 1 sees
    // the steady green and sets white; tick 2 sees white as running and sets green; tick 3 still
    // sees running.
    onCall = [&](const CallRecord &call) {
        if (call.name != "SecondTimerCallback")
            return;
        seen.push_back(blank->accessibleDescription().toStdString());
        // Tick 3 only queues the red, so it is set after the callback has returned and counts as
        // steady. Tick 4 sees "on, red", not yet settled. It changes nothing, so tick 5 sees
        // "failed: on, red" and quits.
        const int tick = countOf("SecondTimerCallback");
        if (tick <= 2)
            SetCtrlAttribute(panel, PANEL_BLANK_CAL_LED, ATTR_ON_COLOR, tick == 1 ? VAL_WHITE : VAL_GREEN);
        else if (tick == 3)
            QTimer::singleShot(
                0, [panel] { SetCtrlAttribute(panel, PANEL_BLANK_CAL_LED, ATTR_ON_COLOR, VAL_RED); });
        else if (tick == 5)
            QuitUserInterface(0);
    };
    EXPECT_EQ(RunUserInterface(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"on, green", "running: on, white", "running: on, green",
                                              "on, red", "failed: on, red"}));
    EXPECT_EQ(connection->accessibleDescription(), "connected: on, green")
        << "it cannot blink: no tick needed";
}

// Like a dialog's: Escape on a form panel does what its close box does; on
// the main window (whose close box is QUIT) it does nothing.
TEST_F(UiQtPanels, EscapeActsLikeTheCloseBoxOnFormPanelsOnly) {
    const int about = load(aboutFile, ABOUT);
    const int main = load(mainFile, PANEL);
    ASSERT_GT(about, 0);
    ASSERT_GT(main, 0);
    // Both panels get a close control, so a missing one cannot be the reason why Escape does
    // nothing on the main window.
    ASSERT_EQ(SetPanelAttribute(about, ATTR_CLOSE_CTRL, ABOUT_CLOSE), 0);
    ASSERT_EQ(SetPanelAttribute(main, ATTR_CLOSE_CTRL, PANEL_QUIT), 0);
    for (const int panel : {main, about}) {
        DisplayPanel(panel);
        QWidget *window = UiQt_PanelWidget(panel);
        // Keyboard focus exists only in an active window, so the key is sent after activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The key goes to the focused control, as from a real keyboard, and has to reach the panel
        // from there. The window itself is the target when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window,
                        Qt::Key_Escape);
    }
    // The calls are counted after both panels had their key, so the single about call also shows
    // that one Escape runs the close control once.
    EXPECT_EQ(countOf("QuitCallback"), 0);
    EXPECT_EQ(countOf("About_QuitCallBack"), 1);
}
