// What the panels show reaches a screen reader: the real program on its own
// X server (Xvfb, at QT_SCALE_FACTOR 2) with the accessibility bus on a
// private session bus, read from outside over AT-SPI by the same reader
// that the unattended demo uses (scripts/panel-probe.py), and worked by
// keyboard alone: mnemonics, Tab, Enter and Escape.
//
// The texts a panel shows are taken from its widgets, so that every label,
// button, group title, entry, text box, menu title and window title counts,
// whatever the resource or the program puts there.
#include "QtProgramRig.h"
#include "XvfbServer.h"
#include "console/QMGen2About.h"
#include "console/QMGen2Main.h"
#include "console/QMGen2Station.h"
#include "console/QMGen2_About.h"
#include "console/QMGen2_Station.h"
#include "platform/qt/QmLed.h"
#include "platform/qt/UiQt.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace rig;

namespace {

constexpr int tickMs = 100; // slow enough that a blinking lamp is read between two flips
constexpr int deadlineMs = 180000;
constexpr int pollMs = 20;
// Serves two ends: the bound on Tab presses in TabTo, and the number of Tab step pairs laid out
// for the main panel before its controls are known. The round in the main panel closes at step k =
// stops.size() - 1, so a panel with more than 12 stops would need a larger value here.
constexpr int maxTabStops = 12;

// ---- the reader on the accessibility bus -------------------------------------

struct Node {
    QString role;
    QString name;
    QString description;
    QString text; // the text interface's content
    // Kept apart from `text`, because an empty text content and no text interface at all both
    // leave `text` empty.
    bool hasText = false;
    QStringList states;
    int window = 0; // index of its top-level window in the dump
};

// One run of the panel probe at a time, without blocking the event loop
// (the program answers the reader from it).
class Probe {
  public:
    // Drops the previous QProcess, so the next run is started once the last one's output has been
    // taken. The arguments are kept because ready() may have to launch the same run again.
    void start(const QStringList &args) {
        args_ = args;
        attempts_ = 0;
        launch();
    }
    // True once a run has succeeded; a failed one (the tool not yet on the
    // bus) is repeated.
    bool ready() {
        // A probe that was never started, or whose output was already taken, has no process and
        // counts as not ready, so a step that waits on it keeps waiting.
        if (process_ == nullptr || process_->state() != QProcess::NotRunning)
            return false;
        if (process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0)
            return true;
        // The launch from start() is not counted, so there are at most 99 repeats, 100 runs in
        // all. After that this stays false and the waiting step goes no further, which the test
        // reports through the script's stuckAt().
        if (++attempts_ < 100)
            launch();
        return false;
    }
    // The output of the successful run; the probe is then free again.
    QByteArray take() {
        QByteArray out = process_ != nullptr ? process_->readAllStandardOutput() : QByteArray();
        // From here ready() is false until the next start(), so one run's output cannot be taken
        // for that of a later one.
        process_.reset();
        return out;
    }

  private:
    // Returns without waiting for the process. Each run gets a fresh QProcess, so no output or
    // exit code of a failed run is left over, and the separate channels keep the script's error
    // output out of the JSON.
    void launch() {
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::SeparateChannels);
        process_->start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(QMG2_SOURCE_DIR "/scripts/panel-probe.py")} + args_);
    }

    std::unique_ptr<QProcess> process_;
    QStringList args_;
    int attempts_ = 0;
};

// Appends the subtree in depth-first order, a parent before its children. A node that is not
// showing is left out, but its children are still visited and judged by their own states.
void Flatten(const QJsonObject &o, int window, std::vector<Node> &out) {
    Node n;
    n.role = o["role"].toString();
    n.name = o["name"].toString();
    n.description = o["description"].toString();
    // A missing or null "text" is not a string and means that the node has no text interface; an
    // empty string still counts as one.
    n.hasText = o["text"].isString();
    n.text = o["text"].toString();
    for (const QJsonValue &s : o["states"].toArray())
        n.states << s.toString();
    n.window = window;
    if (n.states.contains("showing"))
        out.push_back(n);
    for (const QJsonValue &child : o["children"].toArray())
        Flatten(child.toObject(), window, out);
}

// Every showing node of every window of the tool, windows in the reader's order.
struct Dump {
    std::vector<Node> nodes;
    QStringList windowRoles;
    QStringList windowNames;
};

// Output that is no JSON array gives an empty Dump instead of an error; the checks on window roles
// and texts then fail and print what little was read.
Dump Parse(const QByteArray &json) {
    Dump d;
    const QJsonArray windows = QJsonDocument::fromJson(json).array();
    for (int i = 0; i < windows.size(); ++i) {
        const QJsonObject w = windows[i].toObject();
        d.windowRoles << w["role"].toString();
        d.windowNames << w["name"].toString();
        Flatten(w, i, d.nodes);
    }
    return d;
}

// Returns the first match in dump order, whichever window it is in. The pointer leads into
// `d.nodes`, so the Dump must outlive it.
const Node *Named(const Dump &d, const QString &name) {
    for (const Node &n : d.nodes)
        if (n.name == name)
            return &n;
    return nullptr;
}

std::string Show(const Dump &d) {
    std::string s;
    for (const Node &n : d.nodes)
        s += "  " + n.role.toStdString() + " '" + n.name.toStdString() + "' [" + n.description.toStdString() +
             "]" + (n.hasText ? " text '" + n.text.toStdString() + "'" : "") + "\n";
    return s;
}

// ---- what the widgets show ----------------------------------------------------

QString WithoutMnemonic(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Every non-empty text that `top` shows now.
QStringList VisibleTexts(QWidget *top) {
    // The title is taken first because findChildren() returns descendants and not `top` itself.
    // For a menu bar the titles count, not the entries inside the menus.
    QStringList texts{top->windowTitle()};
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        // QLabel treats & as a mnemonic mark when it has a buddy; without one the character is
        // drawn as it stands, so it must stay in the expected text.
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << (label->buddy() != nullptr ? WithoutMnemonic(label->text())
                                                : label->text()); // "Part &number:"
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << WithoutMnemonic(button->text());
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            texts << group->title();
        else if (auto *entry = qobject_cast<QLineEdit *>(w))
            texts << entry->text();
        else if (auto *box = qobject_cast<QPlainTextEdit *>(w))
            texts << box->toPlainText();
        else if (auto *led = qobject_cast<QmLed *>(w))
            texts << led->label();
        else if (auto *bar = qobject_cast<QMenuBar *>(w))
            for (QAction *menu : bar->actions())
                texts << WithoutMnemonic(menu->text());
    }
    // An empty text has nothing to be read, and it would match any unnamed node, so it would prove
    // nothing.
    texts.removeAll(QString());
    return texts;
}

// A screen reader gets each of them as a node's name or its text.
void ExpectTextsReadable(const Dump &d, QWidget *top, const char *where) {
    // A fatal assertion leaves this helper but not the step that called it, so the caller's later
    // checks and key presses still run.
    ASSERT_NE(top, nullptr) << where;
    for (const QString &shown : VisibleTexts(top)) {
        // The whole text must match, not a part of it, and it may be found in any window of the
        // dump. A text also shown elsewhere therefore passes through that other node.
        const bool readable = std::any_of(d.nodes.begin(), d.nodes.end(), [&](const Node &n) {
            return n.name == shown || (n.hasText && n.text == shown);
        });
        EXPECT_TRUE(readable) << where << ": \"" << shown.toStdString() << "\" is shown but not readable\n"
                              << Show(d);
    }
}

// Labels, buttons and lamps get at least the room their text needs.
void ExpectNothingCutOff(QWidget *top, const char *where) {
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible() ||
            (qobject_cast<QLabel *>(w) == nullptr && qobject_cast<QAbstractButton *>(w) == nullptr &&
             qobject_cast<QmLed *>(w) == nullptr))
            continue;
        // A label that wraps needs its height at the width it was given.
        const QSize need = w->hasHeightForWidth()
                               ? QSize(w->minimumSizeHint().width(), w->heightForWidth(w->width()))
                               : w->sizeHint();
        EXPECT_TRUE(w->width() >= need.width() && w->height() >= need.height())
            << where << ": " << w->objectName().toStdString() << " is " << w->width() << "x" << w->height()
            << ", its text needs " << need.width() << "x" << need.height();
    }
}

QString ColourWord(const QColor &c) {
    // rgb() carries the alpha in its top byte, so opaque green is 0xFF00FF00; the mask leaves
    // 0x00FF00. Any other colour comes back as its #rrggbb name, which then shows up in the
    // failure message.
    switch (c.rgb() & 0xFFFFFF) {
    case 0xFF0000:
        return "red";
    case 0x00FF00:
        return "green";
    case 0xFFFFFF:
        return "white";
    default:
        return c.name();
    }
}

// The lamp reads "<meaning>: on|off, <colour>", the colour being one of `colours`
// (the lamp's colour now when none is given).
void ExpectIndicator(const Dump &d, int id, const QString &meaning, QStringList colours = {}) {
    // The dump is a snapshot from another process, while value() and shownColor() are asked now. A
    // blinking lamp may have flipped in between, so callers pass both of its colours. With
    // "running", {"green", "white"} and a lamp that is on, "running: on, green" and "running: on,
    // white" are both accepted.
    QmLed *led = Led(id);
    ASSERT_NE(led, nullptr);
    if (colours.isEmpty())
        colours << ColourWord(led->shownColor());
    const Node *n = Named(d, led->label());
    ASSERT_NE(n, nullptr) << led->label().toStdString() << " is not on the bus\n" << Show(d);
    QStringList allowed;
    for (const QString &colour : colours)
        allowed << meaning + ": " + (led->value() ? "on, " : "off, ") + colour;
    EXPECT_TRUE(allowed.contains(n->description))
        << led->label().toStdString() << " reads \"" << n->description.toStdString() << "\", not \""
        << allowed.join("\" or \"").toStdString() << "\"";
}

// ---- keyboard -----------------------------------------------------------------

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The event is made inside this process and handed to one widget, not sent through the X
    // server. The steps that choose from an open menu therefore address the popup widget
    // themselves instead of calling this function.
    QWidget *target = QApplication::focusWidget();
    if (target == nullptr)
        target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no window has the keyboard";
    QTest::keyClick(target, key, modifiers);
}

// Tab until `w` has the focus; false when it never comes.
bool TabTo(QWidget *w) {
    // The focus is tested before each press, so an entry that already has it gets no Tab at all.
    // The test after the loop covers the last press.
    for (int i = 0; i < maxTabStops && QApplication::focusWidget() != w; ++i)
        Key(Qt::Key_Tab);
    return QApplication::focusWidget() == w;
}

void TypeInto(QWidget *entry, const char *text) {
    ASSERT_TRUE(TabTo(entry)) << "Tab never reaches the entry";
    // Selects the old content so that typing replaces it; without this the second entry into the
    // solution current would read "abc14.9" instead of "14.9".
    Key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(entry, text);
}

// The controls that take the keyboard by Tab, in reading order: rows from
// top to bottom (a control joins a row when its middle lies within the
// row's first control), left to right within a row.
std::vector<QWidget *> TabStops(QWidget *top) {
    std::vector<QWidget *> stops;
    // findChildren() also returns the controls of child windows, hence the test on window(). A
    // widget with a focus proxy passes the focus on and so is no stop of its own.
    for (QWidget *w : top->findChildren<QWidget *>())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            w->focusProxy() == nullptr && w->window() == top)
            stops.push_back(w);
    // Positions are mapped into the window's coordinates, because controls in different group
    // boxes have different parents and their own positions could not be compared.
    auto rect = [top](QWidget *w) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); };
    std::sort(stops.begin(), stops.end(),
              [&](QWidget *a, QWidget *b) { return rect(a).top() < rect(b).top(); });
    std::vector<std::vector<QWidget *>> rows;
    for (QWidget *w : stops) {
        // The controls come sorted by their top edge, so the row's first is its highest. If that
        // one is 24 high at y 100, its bottom is 123: a control 20 high at y 105 has its middle at
        // 114 and joins the row, one 24 high at y 120 has it at 131 and opens the next.
        if (rows.empty() || rect(w).center().y() > rect(rows.back().front()).bottom())
            rows.emplace_back();
        rows.back().push_back(w);
    }
    std::vector<QWidget *> ordered;
    for (auto &row : rows) {
        std::sort(row.begin(), row.end(),
                  [&](QWidget *a, QWidget *b) { return rect(a).left() < rect(b).left(); });
        ordered.insert(ordered.end(), row.begin(), row.end());
    }
    return ordered;
}

std::string NameOf(QWidget *w) {
    // Used in failure messages, where a control without an accessible name must still be
    // recognisable; it then goes by its object name.
    return w == nullptr
               ? "nothing"
               : (w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName()).toStdString();
}

QWidget *AboutPanel() {
    // The handle is 0 while the panel is closed, so the steps can poll this before it opens and
    // after it closes and get null instead of a lookup on a stale handle.
    return QMGen2_AboutPanelHandle > 0 ? UiQt_PanelWidget(QMGen2_AboutPanelHandle) : nullptr;
}

QWidget *StationPanel() {
    return QMGen2_StationPanelHandle > 0 ? UiQt_PanelWidget(QMGen2_StationPanelHandle) : nullptr;
}

QMessageBox *Popup() {
    // Null both when nothing modal is open and when the modal window is no message box.
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

bool Settled(int id, const char *meaning) {
    // False while the lamp does not exist, so it can be polled at any time as a step's condition.
    return Led(id) != nullptr && Led(id)->meaningText() == meaning;
}

// ---- the X server ---------------------------------------------------------------

std::unique_ptr<XvfbServer> xvfb;

// On the first free display, with a screen large enough for the panels at scale 2.
bool StartXvfb() {
    xvfb = std::make_unique<XvfbServer>(XVFB_PATH, "2400x1800x24");
    if (xvfb->display().empty())
        return false;
    // Has to happen before StartAccessibilityBus(), which hands DISPLAY on to the bus, and before
    // the QApplication, which connects to it.
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    return true;
}

// The accessibility bus must be up before the program starts: Qt looks for
// it once. Asking for its address starts it (D-Bus activation), with this
// run's display and a runtime directory of its own in its environment, so
// that its socket is not that of a run beside it.
std::string runtimeDir;

bool StartAccessibilityBus() {
    const char *tmp = std::getenv("TMPDIR");
    std::string runtime = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qmg2-a11y-XXXXXX";
    // mkdtemp() writes the generated name over the six X characters, so it needs the string's own
    // writable buffer, and `runtime` holds the real path afterwards.
    if (mkdtemp(runtime.data()) == nullptr)
        return false;
    // Recorded only once the directory exists, so that StopXvfb() deletes nothing this run did not
    // create.
    runtimeDir = runtime;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Two calls whose order matters: the session bus first gets the environment for the services
    // it activates, then GetAddress activates the accessibility bus with it. The values are read
    // from os.environ, which system() passes on, so no path has to be quoted into the command.
    const std::string command =
        "/usr/bin/python3 -c \"import dbus, os; bus = dbus.SessionBus(); "
        "bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus').UpdateActivationEnvironment("
        "{'DISPLAY': os.environ['DISPLAY'], 'XDG_RUNTIME_DIR': os.environ['XDG_RUNTIME_DIR']}, "
        "dbus_interface='org.freedesktop.DBus'); "
        "bus.get_object('org.a11y.Bus', '/org/a11y/bus').GetAddress(dbus_interface='org.a11y.Bus')\"";
    // A Python exception, from a missing dbus module as much as from a failed call, gives a
    // non-zero exit and so false.
    return std::system(command.c_str()) == 0;
}

void StopXvfb() {
    // Fit to be called after a start that failed half-way: resetting an empty pointer does nothing
    // and an empty runtimeDir is skipped. Errors in removing the directory are ignored so that
    // they do not change the test's result.
    xvfb.reset();
    if (!runtimeDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir, ignored);
    }
}

} // namespace

using Accessibility = StationTest<tickMs>;

// The steps are laid out first and then carried out while QMGen2_Main runs the program. Each has a
// name, a condition to wait for and an action. Reading a panel takes two steps, one that starts
// the probe and one that waits for it and takes the dump, because the program must keep handling
// events to answer the reader.
TEST_F(Accessibility, EverythingThePanelsShowIsReadAndWorkedByKeyboard) {
    // Qt chooses its platform plugin when the QApplication is constructed, so this comes first.
    ASSERT_EQ(setenv("QT_QPA_PLATFORM", "xcb", 1), 0);
    TestWorkDir &work = *dir;
    DeadLinks(work, 1, 6); // the scan never reaches a system port

    QApplication app(ProgramArgc(), ProgramArgv());
    Sim sim(work, 7);
    ASSERT_TRUE(sim.ready()) << sim.output();

    Probe probe;
    auto read = [&probe] { probe.start({"json"}); };
    auto dump = [&probe] { return Parse(probe.take()); };
    auto probeReady = [&probe] { return probe.ready(); };
    // The inner lambda copies the key and modifiers, since it runs long after this call has
    // returned.
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { return [k, m] { Key(k, m); }; };

    // Tab from the first control visits every one in reading order and back
    // to the first; a focused control looks different from an unfocused one.
    std::vector<QWidget *> stops;
    // Pictures of each stop without the focus, filled by tabSetUp and compared in the Tab steps
    // after the focus has arrived.
    std::map<QWidget *, QImage> unfocused;
    // Runs once the device is connected, since TabStops leaves out disabled controls and
    // connecting enables some.
    auto tabSetUp = [&] {
        stops = TabStops(MainPanel());
        ASSERT_GE(stops.size(), 2u);
        // The first stop can be pictured without the focus only while another one has it. The
        // focus then returns to the first, so that the others can be pictured and the first Tab
        // step starts from there.
        stops[1]->setFocus(Qt::TabFocusReason);
        unfocused[stops[0]] = stops[0]->grab().toImage();
        stops[0]->setFocus(Qt::TabFocusReason);
        for (size_t i = 1; i < stops.size(); ++i)
            unfocused[stops[i]] = stops[i]->grab().toImage();
    };
    std::vector<Step> tabSteps;
    // The number of stops is not known until tabSetUp has run, so maxTabStops pairs are made and
    // those with k beyond the last stop do nothing. `k` is captured by value, because the loop is
    // over when the steps run.
    for (size_t k = 0; k < maxTabStops; ++k) {
        tabSteps.push_back({"Tab pressed", [] { return true; },
                            [&, k] {
                                if (k >= stops.size())
                                    return;
                                Key(Qt::Key_Tab);
                                // With five stops, k = 0 expects stops[1] and k = 4 wraps round to
                                // stops[0]; the pairs from k = 5 on are idle.
                                QWidget *expected = stops[(k + 1) % stops.size()];
                                EXPECT_EQ(QApplication::focusWidget(), expected)
                                    << "Tab " << k + 1 << " went to " << NameOf(QApplication::focusWidget())
                                    << ", not to " << NameOf(expected);
                                EXPECT_NE(expected->grab().toImage(), unfocused[expected])
                                    << NameOf(expected) << " does not show that it has the focus";
                                read();
                            }});
        // An idle pair starts no probe, so its condition must hold without one; waiting for
        // probe.ready() there would hold up the script for good.
        tabSteps.push_back({"focus read", [&, k] { return k >= stops.size() || probe.ready(); },
                            [&, k] {
                                if (k >= stops.size())
                                    return;
                                const Dump d = dump();
                                const auto focused =
                                    std::find_if(d.nodes.begin(), d.nodes.end(),
                                                 [](const Node &n) { return n.states.contains("focused"); });
                                QWidget *expected = stops[(k + 1) % stops.size()];
                                ASSERT_NE(focused, d.nodes.end()) << "no node reads as focused\n" << Show(d);
                                EXPECT_EQ(focused->name.toStdString(),
                                          expected->accessibleName().toStdString());
                            }});
    }

    std::string popupsListed, aboutListed;
    std::vector<Step> steps{
        {"main panel up and ticking",
         [] { return PanelUp() && QApplication::activeWindow() == MainPanel() && systemSecondCount >= 2; },
         read},
        {"start-up read", probeReady,
         [&] {
             const Dump d = dump();
             // The joined roles equal "frame" only when exactly one window is on the bus, so this
             // also rules out a stray second window.
             EXPECT_EQ(d.windowRoles.join(",").toStdString(), "frame");
             ExpectTextsReadable(d, MainPanel(), "start-up");
             ExpectNothingCutOff(MainPanel(), "main panel");
             ExpectIndicator(d, PANEL_CONNECTED_LED, "not connected");
             ExpectIndicator(d, PANEL_BLANK_CAL_LED, "not run or stopped");
             ExpectIndicator(d, PANEL_SOLUTION_CAL_LED, "not run or stopped");
             // The key that changes the panel comes last: the checks above compare the dump with
             // what the widgets show now, so the two must still agree. The later read steps keep
             // the same order.
             Key(Qt::Key_C, Qt::AltModifier);
         }},
        {"connected", [] { return Messages() == "Device is now connected" && Enabled(PANEL_BLANK_CAL); },
         read},
        {"connected read", probeReady,
         [&] {
             const Dump d = dump();
             ExpectTextsReadable(d, MainPanel(), "connected");
             ExpectIndicator(d, PANEL_CONNECTED_LED, "connected");
             // After the checks, because it moves the focus. It must also precede the Tab steps,
             // which use the stops and pictures it collects.
             tabSetUp();
         }},
    };
    // The Tab steps go between connecting and the first calibration, while the set of enabled
    // controls stays as tabSetUp found it.
    steps.insert(steps.end(), tabSteps.begin(), tabSteps.end());
    const std::vector<Step> rest{
        {"blank calibration pressed", [] { return true; }, key(Qt::Key_B, Qt::AltModifier)},
        // A lamp is known to blink once a tick has passed with it changing.
        {"blank indicator blinking",
         [] { return Led(PANEL_BLANK_CAL_LED)->blinking() && Settled(PANEL_BLANK_CAL_LED, "running"); },
         read},
        {"blinking read", probeReady,
         [&] {
             ExpectIndicator(dump(), PANEL_BLANK_CAL_LED, "running", {"green", "white"});
         }},
        {"blank calibration done",
         [] {
             return Messages() == "Blank Calibration was done successfully." &&
                    Settled(PANEL_BLANK_CAL_LED, "done");
         },
         read},
        {"done read", probeReady,
         [&] {
             const Dump d = dump();
             ExpectIndicator(d, PANEL_BLANK_CAL_LED, "done");
             ExpectTextsReadable(d, MainPanel(), "blank calibration done");
             // The expected line comes from the widget and is then looked up on the bus by name,
             // so its figures need not be fixed here; only the limit of 30 at its end is.
             const QString progress = TextOf(Control(PANEL_READING_STATUS));
             EXPECT_TRUE(progress.endsWith(", limit 30")) << progress.toStdString();
             const Node *line = Named(d, progress);
             ASSERT_NE(line, nullptr) << "the progress line is not read\n" << Show(d);
             EXPECT_TRUE(line->description.startsWith("Calibration progress"))
                 << line->description.toStdString();
             // An entry that is no number: the popup.
             TypeInto(Control(PANEL_SOLUTION_CURRENT), "abc");
             // With the entry "abc" this starts the solution calibration, which stops at the
             // message box. The lamp still reads "running" while the box is open and "failed"
             // after it is closed.
             Key(Qt::Key_O, Qt::AltModifier);
         }},
        {"popup shown",
         [] {
             return Popup() != nullptr && Popup()->isVisible() && Settled(PANEL_SOLUTION_CAL_LED, "running");
         },
         read},
        {"popup read", probeReady,
         [&] {
             const Dump d = dump();
             // Fatal, because windowNames[1] below would be out of range if the popup were not on
             // the bus.
             ASSERT_EQ(d.windowRoles.size(), 2) << Show(d);
             EXPECT_EQ(d.windowNames[1].toStdString(), Popup()->windowTitle().toStdString());
             ExpectTextsReadable(d, Popup(), "popup");
             ExpectIndicator(d, PANEL_SOLUTION_CAL_LED, "running", {"green", "white"});
             // The second mode of the probe, started only now because one Probe holds one run at a
             // time and dump() has just freed it.
             probe.start({"popups"});
         }},
        {"popups listed", probeReady,
         [&] {
             popupsListed = probe.take().toStdString();
             EXPECT_NE(popupsListed.find(Popup()->text().toStdString()), std::string::npos) << popupsListed;
             Key(Qt::Key_Return);
         }},
        {"popup closed, solution failed",
         [] { return Popup() == nullptr && Settled(PANEL_SOLUTION_CAL_LED, "failed"); }, read},
        {"failed read", probeReady,
         [&] {
             ExpectIndicator(dump(), PANEL_SOLUTION_CAL_LED, "failed");
             // Replaces "abc" by a current the calibration accepts, so that this time it keeps
             // running until Alt+S stops it.
             TypeInto(Control(PANEL_SOLUTION_CURRENT), "14.9");
             Key(Qt::Key_O, Qt::AltModifier);
         }},
        {"solution calibration blinking", [] { return Led(PANEL_SOLUTION_CAL_LED)->blinking(); },
         key(Qt::Key_S, Qt::AltModifier)},
        {"solution calibration stopped",
         [] {
             return Messages() == "Solution Calibration was stopped by the user." &&
                    Settled(PANEL_SOLUTION_CAL_LED, "not run or stopped");
         },
         read},
        {"stopped read", probeReady,
         [&] {
             ExpectIndicator(dump(), PANEL_SOLUTION_CAL_LED, "not run or stopped");
             Key(Qt::Key_H, Qt::AltModifier);
         }},
        {"help menu open", [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; },
         [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_A); }},
        {"About shown",
         [] { return AboutPanel() != nullptr && QApplication::activeWindow() == AboutPanel(); }, read},
        {"About read", probeReady,
         [&] {
             const Dump d = dump();
             ASSERT_EQ(d.windowRoles.size(), 2) << Show(d);
             // The main panel is window 0 in the reader's order and the panel opened later is
             // window 1.
             EXPECT_EQ(d.windowRoles[1].toStdString(), "frame")
                 << "the About panel does not read as a window";
             ExpectTextsReadable(d, AboutPanel(), "About");
             ExpectNothingCutOff(AboutPanel(), "About");
             EXPECT_NE(Named(d, "QM2 Software Version: 1.40"), nullptr) << Show(d);
             EXPECT_NE(Named(d, "QM2 Firmware Version: 2.07.013"), nullptr) << Show(d);
             // The Close button is the one stop of this panel, and it has to hold the focus from
             // the start, since the second opening is closed by Enter without any Tab.
             const std::vector<QWidget *> aboutStops = TabStops(AboutPanel());
             ASSERT_EQ(aboutStops.size(), 1u);
             EXPECT_EQ(QApplication::focusWidget(), aboutStops[0]) << "the Close button has not the focus";
             probe.start({"popups"});
         }},
        {"About listed", probeReady,
         [&] {
             aboutListed = probe.take().toStdString();
             EXPECT_NE(aboutListed.find("QM2 Firmware Version: 2.07.013"), std::string::npos) << aboutListed;
             Key(Qt::Key_Escape);
         }},
        {"About closed by Escape", [] { return QMGen2_AboutPanelHandle == 0; },
         key(Qt::Key_H, Qt::AltModifier)},
        {"help menu open again",
         [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; },
         [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_A); }},
        {"About shown again",
         [] { return AboutPanel() != nullptr && QApplication::activeWindow() == AboutPanel(); },
         key(Qt::Key_Return)},
        {"About closed by Enter", [] { return QMGen2_AboutPanelHandle == 0 && PanelUp(); },
         key(Qt::Key_T, Qt::AltModifier)},
        {"station menu open",
         [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; },
         [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_D); }},
        {"Station Details shown",
         [] { return StationPanel() != nullptr && QApplication::activeWindow() == StationPanel(); }, read},
        {"Station Details read", probeReady,
         [&] {
             const Dump d = dump();
             ASSERT_EQ(d.windowRoles.size(), 2) << Show(d);
             EXPECT_EQ(d.windowRoles[1].toStdString(), "frame")
                 << "the Station Details panel does not read as a window";
             ExpectTextsReadable(d, StationPanel(), "Station Details");
             ExpectNothingCutOff(StationPanel(), "Station Details");
             // The expected reading order by control id. It is compared with the order worked out
             // from the positions on screen, so moving a control in the panel calls for a change
             // here. The count is asserted first to keep the index within both lists.
             const int order[] = {STATION_OPERATOR_NAME,
                                  STATION_PRODUCT_NAME,
                                  STATION_PART_NUMBER,
                                  STATION_REFERENCE_ID,
                                  STATION_REFERENCE_DUE,
                                  STATION_CERTIFICATE_LOCATION,
                                  STATION_BROWSE,
                                  STATION_APPROACH_CHANGE,
                                  STATION_SERIAL_CHANGE,
                                  STATION_OVERDUE_CHANGE,
                                  STATION_OK,
                                  STATION_CANCEL};
             const std::vector<QWidget *> stationStops = TabStops(StationPanel());
             ASSERT_EQ(stationStops.size(), std::size(order));
             for (size_t i = 0; i < std::size(order); ++i)
                 EXPECT_EQ(stationStops[i], UiQt_ControlWidget(QMGen2_StationPanelHandle, order[i])) << i;
             TypeInto(UiQt_ControlWidget(QMGen2_StationPanelHandle, STATION_OPERATOR_NAME), "Ada Tester");
             // The same shortcut that starts the solution calibration in the main panel presses OK
             // here, as it goes to the window that has the focus.
             Key(Qt::Key_O, Qt::AltModifier);
         }},
        {"Station Details saved by Alt+O",
         [] { return QMGen2_StationPanelHandle == 0 && QApplication::activeWindow() == MainPanel(); }, read},
        {"summary read", probeReady,
         [&] {
             const Dump d = dump();
             ExpectTextsReadable(d, MainPanel(), "after Station Details");
             // Shows that the name typed into the entry was taken over by the main panel, not
             // merely that the Station Details panel closed.
             EXPECT_TRUE(TextOf(Control(PANEL_STATION_SUMMARY)).startsWith("Operator: Ada Tester "))
                 << TextOf(Control(PANEL_STATION_SUMMARY)).toStdString();
             Key(Qt::Key_T, Qt::AltModifier);
         }},
        {"station menu open again",
         [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; },
         [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_D); }},
        {"Station Details shown again",
         [] { return StationPanel() != nullptr && QApplication::activeWindow() == StationPanel(); },
         key(Qt::Key_Escape)},
        {"Station Details closed by Escape", [] { return QMGen2_StationPanelHandle == 0 && PanelUp(); },
         key(Qt::Key_Q, Qt::AltModifier)},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    // Has to exist before QMGen2_Main is called, which does not return until the program ends; the
    // last step's Alt+Q brings that about.
    Script script(steps, deadlineMs, pollMs);

    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);
    // An exit code of 0 alone would also fit a program that ended early, so the script must have
    // come to its last step as well.
    EXPECT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    EXPECT_TRUE(sim.stop());
}

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Checked before anything is started, so there is nothing to clean up yet. The bus should be a
    // private one, since StartAccessibilityBus() changes the environment that it gives to
    // activated services.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        fprintf(stderr, "no session bus: run this under dbus-run-session\n");
        return 1;
    }
    if (!StartXvfb()) {
        fprintf(stderr, "Xvfb did not start\n");
        // The server object exists even when it found no display, so it is released on this path
        // too.
        StopXvfb();
        return 1;
    }
    if (!StartAccessibilityBus()) {
        fprintf(stderr, "the accessibility bus did not start (at-spi2-core, python3-dbus)\n");
        StopXvfb();
        return 1;
    }
    // Makes Qt offer its widgets on the bus although no screen reader has announced itself. Like
    // the scale factor, it has to be set before the test constructs the QApplication.
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    setenv("QT_SCALE_FACTOR", "2", 1);
    // The result is kept so that the server and the runtime directory are gone before main
    // returns, whether the test passed or failed.
    const int result = RUN_ALL_TESTS();
    StopXvfb();
    return result;
}
