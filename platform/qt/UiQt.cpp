// UiQt.cpp - panels, controls, menu bars, the event loop and popups on Qt
// Widgets (platform/ui.h).
//
// Invariants:
// - A panel handle maps to one top-level widget loaded from a Designer
//   resource; its controls are the widgets that carry a "ctrlId" property
//   outside its menus. Handles of panels and menu bars share one counter and
//   are never reused.
// - Every widget is reached through a QPointer, so a handle whose widget is
//   gone answers as unknown instead of crashing.
// - A panel is never deleted while one of its callbacks is on the stack (a
//   callback may discard its own panel): it is then hidden and deleted
//   later.
// - loopStack holds the running RunUserInterface levels, innermost last; a
//   level stays on it, marked as ending, until its exec() has returned.
//
// Accessibility, for every panel alike (a resource gets it by being loaded):
// - A label's accessible name is the text it shows, whatever the program
//   puts into it; a name that the resource gave a label becomes its
//   description (the label's purpose), unless it has one.
// - Buttons are named by their text and entries by their buddy label, when
//   the resource names them not.
// - A panel that is no main window (a dialog-like form) reads as a window,
//   and Escape acts on it like its close box.
// - LEDs learn from each timer tick whether they blink (QmLed::tickPassed).
#include "UiQt.h"

#include "platform/ui.h"

#include "PanelReader.h"
#include "QmChart.h"
#include "QmLed.h"
#include "QmRing.h"
#include "QmTimer.h"
#include "Translation.h"
#include "platform/panel/PanelVocabulary.h"
#include "platform/panel/UiRules.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = panelvocab::ControlKind;

struct Control {
    QPointer<QWidget> widget;
    Kind kind = Kind::None;
    CtrlCallbackPtr callback = nullptr;
};

struct Panel {
    QPointer<QWidget> top;
    QString filePath; // absolute path of the resource it came from
    std::map<int, Control> controls;
    int closeCtrl = 0;
    int menuBar = 0;
    int busy = 0; // callbacks of this panel now on the stack
};

struct MenuItem {
    QPointer<QAction> action;
    MenuCallbackPtr callback = nullptr;
};

struct MenuBar {
    int panel = 0;
    QPointer<QMenuBar> bar;
    std::map<int, MenuItem> items;
};

int nextHandle = 1;
std::map<int, std::unique_ptr<Panel>> panels;
std::map<int, MenuBar> menuBars;
struct LoopLevel {
    QEventLoop *loop;
    bool ending;
};
std::vector<LoopLevel> loopStack;

constexpr int failed = -1;

// The close box runs the close control's callback; the window stays.
class CloseFilter : public QObject {
  public:
    CloseFilter(int panelHandle, QObject *parent) : QObject(parent), handle_(panelHandle) {}
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    int handle_;
};

bool haveApplication() {
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

// A popup or panel closing must never end our event loops behind the
// program's back (Qt ends every loop when the last window closes).
void keepRunningWithoutWindows() {
    if (haveApplication())
        QGuiApplication::setQuitOnLastWindowClosed(false);
}

// 0 when the object carries no (valid) control ID.
int ctrlIdOf(const QObject *object) {
    bool ok = false;
    const int id = object->property(panelvocab::kControlId).toInt(&ok);
    return ok && id > 0 ? id : 0;
}

QString callbackNameOf(const QObject *object) {
    return object->property(panelvocab::kCallback).toString().trimmed();
}

// The callback of the kind `member` (control or menu) that `object` names,
// into `out` (untouched when it names none); false when the table lacks the
// name or holds it for the other kind.
template <typename Pointer>
bool callbackOf(const QObject *object, Pointer UiCallbackEntry::*member, Pointer &out) {
    const QString name = callbackNameOf(object);
    if (name.isEmpty())
        return true;
    const UiCallbackEntry *entry = uirules::FindCallback(name.toUtf8().toStdString());
    if (entry == nullptr || entry->*member == nullptr)
        return false;
    out = entry->*member;
    return true;
}

Panel *findPanel(int handle) {
    auto it = panels.find(handle);
    if (it == panels.end() || it->second->top.isNull())
        return nullptr;
    return it->second.get();
}

Control *findControl(int panel, int control) {
    Panel *p = findPanel(panel);
    if (p == nullptr)
        return nullptr;
    auto it = p->controls.find(control);
    if (it == p->controls.end() || it->second.widget.isNull())
        return nullptr;
    return &it->second;
}

MenuBar *findMenuBar(int handle) {
    auto it = menuBars.find(handle);
    if (it == menuBars.end() || it->second.bar.isNull() || findPanel(it->second.panel) == nullptr)
        return nullptr;
    return &it->second;
}

// The panel reader builds each control as the class its resource names, so
// the class's name is the one the panel vocabulary gives its kind.
Kind kindOf(const QWidget *widget) {
    return panelvocab::KindOfClass(widget->metaObject()->className());
}

bool insideMenu(const QWidget *widget, const QWidget *top) {
    for (const QWidget *w = widget; w != nullptr && w != top; w = w->parentWidget())
        if (qobject_cast<const QMenuBar *>(w) != nullptr || qobject_cast<const QMenu *>(w) != nullptr)
            return true;
    return false;
}

QString fromProgramText(const char *text) {
    return QString::fromStdString(uirules::ProgramText(text));
}

void copyOut(const QString &text, char *buffer, int bufferSize) {
    uirules::CopyOut(text.toStdString(), buffer, bufferSize);
}

QString plainLabel(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Fills an accessible name from the button text or the entry's label where
// the resource gave none.
void nameForAccessibility(QWidget *widget, QWidget *top) {
    if (!widget->accessibleName().isEmpty())
        return;
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        widget->setAccessibleName(plainLabel(button->text()));
        return;
    }
    for (QLabel *label : top->findChildren<QLabel *>())
        if (label->buddy() == widget) {
            widget->setAccessibleName(plainLabel(label->text()));
            return;
        }
}

// A label shows information: screen readers must get its text, so its name
// is left to Qt (which then names it by its text, and announces changes).
void exposeLabelText(QLabel *label) {
    const QString fixedName = label->accessibleName();
    if (fixedName.isEmpty())
        return;
    if (label->accessibleDescription().isEmpty())
        label->setAccessibleDescription(fixedName);
    label->setAccessibleName(QString());
}

// Panels loaded from a plain QWidget form would otherwise read as fillers.
QAccessibleInterface *panelAccessible(const QString &className, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (className != QLatin1String("QWidget") || widget == nullptr || !widget->isWindow() ||
        ctrlIdOf(widget) == 0)
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

void installPanelAccessible() {
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(panelAccessible);
    installed = true;
}

struct LedSnapshot {
    QPointer<QmLed> led;
    unsigned changes;
};

std::vector<LedSnapshot> ledSnapshot() {
    std::vector<LedSnapshot> leds;
    for (auto &[handle, p] : panels)
        for (auto &[id, c] : p->controls)
            if (c.kind == Kind::Led && !c.widget.isNull()) {
                auto *led = qobject_cast<QmLed *>(c.widget);
                leds.push_back({led, led->changeCount()});
            }
    return leds;
}

void dispatchControl(int panel, int control, int event) {
    Control *c = findControl(panel, control);
    if (c == nullptr || c->callback == nullptr || !c->widget->isEnabled())
        return;
    CtrlCallbackPtr callback = c->callback;
    // What a timer callback changes on an LED is a blink.
    std::vector<LedSnapshot> leds;
    if (event == EVENT_TIMER_TICK)
        leds = ledSnapshot();
    ++findPanel(panel)->busy;
    callback(panel, control, event, nullptr, 0, 0);
    if (Panel *p = findPanel(panel))
        --p->busy;
    for (const LedSnapshot &before : leds)
        if (!before.led.isNull())
            before.led->tickPassed(before.led->changeCount() != before.changes);
}

void dispatchMenu(int menuBar, int menuItem) {
    MenuBar *m = findMenuBar(menuBar);
    if (m == nullptr)
        return;
    auto it = m->items.find(menuItem);
    if (it == m->items.end() || it->second.callback == nullptr || it->second.action.isNull() ||
        !it->second.action->isEnabled())
        return;
    const int panel = m->panel;
    MenuCallbackPtr callback = it->second.callback;
    ++findPanel(panel)->busy;
    callback(menuBar, menuItem, nullptr, panel);
    if (Panel *p = findPanel(panel))
        --p->busy;
}

// A read-only text box shows no cursor, so nothing would show its focus.
constexpr char readOnlyFocusStyle[] =
    "QPlainTextEdit[readOnly=\"true\"]:focus { border: 2px solid palette(highlight); }";

// What the close box does.
void runCloseCtrl(int handle) {
    if (Panel *p = findPanel(handle))
        if (p->closeCtrl != 0)
            dispatchControl(handle, p->closeCtrl, EVENT_COMMIT);
}

bool CloseFilter::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    event->ignore();
    runCloseCtrl(handle_);
    return true;
}

// Registers the controls of a freshly loaded panel; false when the
// resource is faulty (duplicate ID, unknown or wrong-kind callback).
bool collectControls(Panel &panel) {
    for (QWidget *w : panel.top->findChildren<QWidget *>()) {
        const int id = ctrlIdOf(w);
        if (id == 0 || insideMenu(w, panel.top))
            continue;
        if (panel.controls.count(id) != 0)
            return false;
        Control c;
        c.widget = w;
        c.kind = kindOf(w);
        if (!callbackOf(w, &UiCallbackEntry::control, c.callback))
            return false;
        panel.controls.emplace(id, c);
    }
    return true;
}

void connectControls(int handle, Panel &panel) {
    for (QLabel *label : panel.top->findChildren<QLabel *>())
        if (!insideMenu(label, panel.top))
            exposeLabelText(label);
    if (qobject_cast<QMainWindow *>(panel.top) == nullptr) {
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), panel.top);
        QObject::connect(escape, &QShortcut::activated, panel.top, [handle] { runCloseCtrl(handle); });
    }
    for (auto &[id, c] : panel.controls) {
        QWidget *w = c.widget;
        nameForAccessibility(w, panel.top);
        if (c.kind == Kind::Text)
            qobject_cast<QLabel *>(w)->setTextFormat(Qt::PlainText);
        if (c.kind == Kind::TextBox && w->styleSheet().isEmpty())
            w->setStyleSheet(QLatin1String(readOnlyFocusStyle));
        if (c.callback == nullptr)
            continue;
        const int control = id;
        const QString keys = w->property(panelvocab::kPressShortcut).toString();
        if (c.kind == Kind::CommandButton && !keys.isEmpty()) {
            auto *press = new QShortcut(QKeySequence(keys), panel.top);
            QObject::connect(press, &QShortcut::activated, w,
                             [handle, control] { dispatchControl(handle, control, EVENT_COMMIT); });
        }
        const int event = panelvocab::CallbackEvent(c.kind);
        if (c.kind == Kind::StringEntry) {
            // Enter commits the entry; its text is then selected whole, so
            // that what is typed (or scanned) next replaces it.
            QPointer<QLineEdit> entry = qobject_cast<QLineEdit *>(w);
            QObject::connect(entry.data(), &QLineEdit::returnPressed, w, [handle, control, entry] {
                dispatchControl(handle, control, EVENT_COMMIT);
                if (!entry.isNull())
                    entry->selectAll();
            });
        }
        if (c.kind == Kind::Ring) {
            auto *ring = qobject_cast<QmRing *>(w);
            QObject::connect(ring, &QmRing::listOpens, w,
                             [handle, control] { dispatchControl(handle, control, EVENT_LIST_OPENS); });
            QObject::connect(ring, &QComboBox::activated, w,
                             [handle, control] { dispatchControl(handle, control, EVENT_COMMIT); });
        } else if (event == EVENT_COMMIT)
            QObject::connect(qobject_cast<QAbstractButton *>(w), &QAbstractButton::clicked, w,
                             [handle, control] { dispatchControl(handle, control, EVENT_COMMIT); });
        else if (event == EVENT_VAL_CHANGED)
            QObject::connect(qobject_cast<QLineEdit *>(w), &QLineEdit::textEdited, w,
                             [handle, control] { dispatchControl(handle, control, EVENT_VAL_CHANGED); });
        else if (event == EVENT_TIMER_TICK)
            QObject::connect(qobject_cast<QmTimer *>(w), &QmTimer::ticked, w,
                             [handle, control] { dispatchControl(handle, control, EVENT_TIMER_TICK); });
    }
}

void collectMenuItems(QAction *action, std::vector<QAction *> &out) {
    if (QMenu *menu = action->menu()) {
        for (QAction *sub : menu->actions())
            collectMenuItems(sub, out);
        return;
    }
    if (ctrlIdOf(action) != 0)
        out.push_back(action);
}

// Registers the items of a menu bar; false when the resource is faulty
// (duplicate ID, unknown or wrong-kind callback).
bool collectMenuBarItems(MenuBar &m) {
    std::vector<QAction *> actions;
    for (QAction *action : m.bar->actions())
        collectMenuItems(action, actions);
    for (QAction *action : actions) {
        const int id = ctrlIdOf(action);
        if (m.items.count(id) != 0)
            return false;
        MenuItem item;
        item.action = action;
        if (!callbackOf(action, &UiCallbackEntry::menu, item.callback))
            return false;
        m.items.emplace(id, item);
    }
    return true;
}

void connectMenuBarItems(int handle, MenuBar &m) {
    for (auto &[id, item] : m.items) {
        const int menuItem = id;
        QObject::connect(item.action.data(), &QAction::triggered, item.action.data(),
                         [handle, menuItem] { dispatchMenu(handle, menuItem); });
    }
}

} // namespace

int LoadPanel(int parent, const char *fileName, int resourceId) {
    if (!uirules::FileNameGiven(fileName) || !haveApplication())
        return failed;
    keepRunningWithoutWindows();
    installPanelAccessible();
    QWidget *parentWidget = nullptr;
    if (parent != 0) {
        Panel *p = findPanel(parent);
        if (p == nullptr)
            return failed;
        parentWidget = p->top;
    }

    const QString path = QFileInfo(QString::fromLocal8Bit(fileName)).absoluteFilePath();
    QWidget *top = PanelReader_Load(path, parentWidget);
    if (top == nullptr)
        return failed;
    auto panel = std::make_unique<Panel>();
    panel->top = top;
    panel->filePath = path;
    if (ctrlIdOf(top) != resourceId || !collectControls(*panel)) {
        delete top;
        return failed;
    }
    // A panel of a panel is its dialog: a window of its own that the
    // window system keeps above its parent and groups with it.
    if (parentWidget != nullptr)
        top->setWindowFlags((top->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    // The menu bar stays hidden and inert until LoadMenuBar binds it.
    for (QMenuBar *bar : top->findChildren<QMenuBar *>())
        bar->hide();

    const int handle = nextHandle++;
    top->installEventFilter(new CloseFilter(handle, top));
    connectControls(handle, *panel);
    panels.emplace(handle, std::move(panel));
    return handle;
}

int LoadMenuBar(int panel, const char *fileName, int resourceId) {
    Panel *p = findPanel(panel);
    if (p == nullptr || !uirules::FileNameGiven(fileName) || p->menuBar != 0)
        return failed;
    // The menu bar comes with its panel's resource: it must be that file.
    if (QFileInfo(QString::fromLocal8Bit(fileName)).absoluteFilePath() != p->filePath)
        return failed;

    QMenuBar *bar = nullptr;
    for (QMenuBar *candidate : p->top->findChildren<QMenuBar *>())
        if (ctrlIdOf(candidate) == resourceId)
            bar = candidate;
    if (bar == nullptr)
        return failed;

    MenuBar m;
    m.panel = panel;
    m.bar = bar;
    if (!collectMenuBarItems(m))
        return failed;
    const int handle = nextHandle++;
    connectMenuBarItems(handle, m);
    menuBars.emplace(handle, std::move(m));
    p->menuBar = handle;
    bar->show();
    return handle;
}

int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value) {
    MenuBar *m = findMenuBar(menuBar);
    if (m == nullptr || !uirules::MenuBarAttributeValid(attribute, value))
        return failed;
    auto it = m->items.find(menuItem);
    if (it == m->items.end() || it->second.action.isNull())
        return failed;
    it->second.action->setEnabled(value == 0);
    return 0;
}

int DisplayPanel(int panel) {
    Panel *p = findPanel(panel);
    if (p == nullptr)
        return failed;
    QWidget *top = p->top;
    const bool wasShown = top->isVisible();
    if (top->isMinimized())
        top->showNormal();
    else
        top->show();
    if (wasShown)
        top->raise(); // a first show puts the window on top anyway
    top->activateWindow();
    return 0;
}

int DiscardPanel(int panel) {
    Panel *p = findPanel(panel);
    if (p == nullptr)
        return failed;
    for (auto it = menuBars.begin(); it != menuBars.end();)
        it = it->second.panel == panel ? menuBars.erase(it) : std::next(it);
    QWidget *top = p->top;
    const bool busy = p->busy > 0;
    const bool hadKeyboard = top->isActiveWindow();
    panels.erase(panel);
    if (busy) {
        // One of its callbacks is still running: let it return first.
        top->hide();
        top->deleteLater();
    } else {
        delete top;
    }
    // The keyboard goes back to a panel, also where no window manager does it.
    if (hadKeyboard)
        UiQt_RaiseDisplayedPanel();
    return 0;
}

int SetPanelAttribute(int panel, int attribute, int value) {
    Panel *p = findPanel(panel);
    if (p == nullptr || !uirules::PanelAttributeValid(attribute))
        return failed;
    if (value != 0 && findControl(panel, value) == nullptr)
        return failed;
    p->closeCtrl = value;
    return 0;
}

int SetCtrlVal(int panel, int control, int value) {
    Control *c = findControl(panel, control);
    if (c == nullptr)
        return failed;
    switch (uirules::SetNumberOn(c->kind)) {
    case uirules::NumberTakes::LedValue:
        qobject_cast<QmLed *>(c->widget)->setValue(value);
        return 0;
    case uirules::NumberTakes::ListChoice: {
        auto *ring = qobject_cast<QmRing *>(c->widget);
        const int index = ring->findData(value);
        if (index < 0)
            return failed;
        ring->setCurrentIndex(index);
        return 0;
    }
    default:
        return 0;
    }
}

int GetCtrlVal(int panel, int control, int *value) {
    Control *c = findControl(panel, control);
    if (c == nullptr || value == nullptr || !uirules::ListCallValid(c->kind))
        return failed;
    auto *ring = qobject_cast<QmRing *>(c->widget);
    if (ring->currentIndex() < 0)
        return failed;
    *value = ring->currentData().toInt();
    return 0;
}

int ClearListCtrl(int panel, int control) {
    Control *c = findControl(panel, control);
    if (c == nullptr || !uirules::ListCallValid(c->kind))
        return failed;
    qobject_cast<QmRing *>(c->widget)->clear();
    return 0;
}

int InsertListItem(int panel, int control, int index, const char *label, int value) {
    Control *c = findControl(panel, control);
    if (c == nullptr || !uirules::ListCallValid(c->kind, label))
        return failed;
    auto *ring = qobject_cast<QmRing *>(c->widget);
    const int at = index < 0 || index > ring->count() ? ring->count() : index;
    ring->insertItem(at, Translation_Shown(fromProgramText(label)), value);
    return 0;
}

int SetCtrlVal(int panel, int control, const char *text) {
    Control *c = findControl(panel, control);
    if (c == nullptr || uirules::SetTextOn(c->kind, text) == uirules::TextTakes::Refused)
        return failed;
    // What the operator reads is translated; an entry holds a value.
    const QString s =
        c->kind == Kind::StringEntry ? fromProgramText(text) : Translation_Shown(fromProgramText(text));
    switch (c->kind) {
    case Kind::TextBox: {
        auto *box = qobject_cast<QPlainTextEdit *>(c->widget);
        QTextCursor cursor(box->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(s);
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
        return 0;
    }
    case Kind::StringEntry:
        qobject_cast<QLineEdit *>(c->widget)->setText(s);
        return 0;
    case Kind::Text:
        qobject_cast<QLabel *>(c->widget)->setText(s);
        return 0;
    default:
        return failed;
    }
}

int GetCtrlVal(int panel, int control, char *buffer, int bufferSize) {
    Control *c = findControl(panel, control);
    if (c == nullptr || !uirules::GetTextValid(c->kind, buffer, bufferSize))
        return failed;
    switch (c->kind) {
    case Kind::StringEntry:
        copyOut(qobject_cast<QLineEdit *>(c->widget)->text(), buffer, bufferSize);
        return 0;
    case Kind::TextBox:
        copyOut(qobject_cast<QPlainTextEdit *>(c->widget)->toPlainText(), buffer, bufferSize);
        return 0;
    case Kind::Text:
        copyOut(qobject_cast<QLabel *>(c->widget)->text(), buffer, bufferSize);
        return 0;
    default:
        return failed;
    }
}

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    Control *c = findControl(panel, control);
    if (c == nullptr || !uirules::CtrlAttributeValid(c->kind, attribute, value))
        return failed;
    auto *led = qobject_cast<QmLed *>(c->widget);
    const QColor color(QRgb(static_cast<unsigned>(value)));
    if (attribute == ATTR_ON_COLOR)
        led->setOnColor(color);
    else
        led->setOffColor(color);
    return 0;
}

int SetInputMode(int panel, int control, int mode) {
    Control *c = findControl(panel, control);
    if (c == nullptr || !uirules::InputModeValid(mode))
        return failed;
    c->widget->setEnabled(mode == INPUT_ENABLED);
    return 0;
}

int DeleteTextBoxLines(int panel, int control, int firstLine, int count) {
    Control *c = findControl(panel, control);
    if (c == nullptr || !uirules::DeleteLinesValid(c->kind, firstLine, count))
        return failed;
    auto *box = qobject_cast<QPlainTextEdit *>(c->widget);
    std::string text = box->toPlainText().toStdString();
    if (!uirules::DeleteLines(text, firstLine, count))
        return failed;
    if (count != 0)
        box->setPlainText(QString::fromStdString(text));
    return 0;
}

int PlotChartItem(int panel, int control, int kind, double value, const char *label) {
    Control *c = findControl(panel, control);
    if (c == nullptr || !uirules::ChartItemValid(c->kind, kind, value))
        return failed;
    auto *chart = qobject_cast<QmChart *>(c->widget);
    switch (kind) {
    case CHART_CLEAR:
        chart->clear();
        return 0;
    case CHART_TARGET:
        chart->setTarget(value);
        return 0;
    case CHART_BAND_LOWER:
        chart->setBandLower(value);
        return 0;
    case CHART_BAND_UPPER:
        chart->setBandUpper(value);
        return 0;
    case CHART_POINT:
        chart->addPoint(value, fromProgramText(label != nullptr ? label : ""));
        return 0;
    default:
        return failed;
    }
}

int ClipboardPutText(const char *text) {
    if (!haveApplication() || text == nullptr || QGuiApplication::clipboard() == nullptr)
        return failed;
    QGuiApplication::clipboard()->setText(fromProgramText(text));
    return 0;
}

int MessagePopup(const char *title, const char *message) {
    if (!haveApplication())
        return failed;
    keepRunningWithoutWindows();
    QPointer<QWidget> parent = QApplication::activeWindow();
    // The box may outlive its parent panel (a timer callback can discard
    // it), so it lives on the heap behind a guard.
    QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::NoIcon, Translation_Shown(fromProgramText(title != nullptr ? title : "")),
        Translation_Shown(fromProgramText(message != nullptr ? message : "")), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("qmPopup"));
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
    delete box.data();
    // The keyboard goes back to the panel, also where no window manager does it.
    if (parent != nullptr && parent->isVisible())
        parent->activateWindow();
    return 0;
}

int DirSelectPopup(const char *defaultDirectory, const char *title, char *path, int pathSize) {
    if (!haveApplication() || !uirules::PathBufferValid(path, pathSize))
        return failed;
    keepRunningWithoutWindows();
    const QString start = defaultDirectory != nullptr && *defaultDirectory != '\0'
                              ? QString::fromUtf8(defaultDirectory)
                              : QDir::currentPath();
    // On the heap behind a guard, like the message box: its parent may go
    // while it is shown.
    QPointer<QFileDialog> dialog =
        new QFileDialog(QApplication::activeWindow(),
                        Translation_Shown(fromProgramText(title != nullptr ? title : "")), start);
    dialog->setObjectName(QStringLiteral("qmDirSelect"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::ApplicationModal);
    const bool chosen =
        dialog->exec() == QDialog::Accepted && !dialog.isNull() && !dialog->selectedFiles().isEmpty();
    const QString directory = chosen ? dialog->selectedFiles().constFirst() : QString();
    delete dialog.data();
    if (!chosen)
        return 0;
    const QByteArray bytes = QDir::toNativeSeparators(QFileInfo(directory).absoluteFilePath()).toUtf8();
    if (bytes.size() > pathSize - 1)
        return failed;
    std::memcpy(path, bytes.constData(), static_cast<size_t>(bytes.size()));
    path[bytes.size()] = '\0';
    return 1;
}

int ProcessSystemEvents(void) {
    if (QCoreApplication::instance() == nullptr)
        return failed;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

int WaitForSystemEvents(void) {
    if (QCoreApplication::instance() == nullptr)
        return failed;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

int RunUserInterface(void) {
    if (QCoreApplication::instance() == nullptr)
        return failed;
    keepRunningWithoutWindows();
    QEventLoop loop;
    loopStack.push_back({&loop, false});
    const int code = loop.exec();
    loopStack.pop_back();
    return code;
}

int QuitUserInterface(int returnCode) {
    if (loopStack.empty())
        return failed;
    // A level already told to end stays innermost until it returns: a second
    // quit in the same pass (a double click) neither ends the level around
    // it nor changes the code.
    LoopLevel &innermost = loopStack.back();
    if (!innermost.ending) {
        innermost.ending = true;
        innermost.loop->exit(returnCode);
    }
    return 0;
}

QWidget *UiQt_PanelWidget(int panel) {
    Panel *p = findPanel(panel);
    return p != nullptr ? p->top.data() : nullptr;
}

QWidget *UiQt_ControlWidget(int panel, int control) {
    Control *c = findControl(panel, control);
    return c != nullptr ? c->widget.data() : nullptr;
}

QMenuBar *UiQt_MenuBarWidget(int menuBar) {
    MenuBar *m = findMenuBar(menuBar);
    return m != nullptr ? m->bar.data() : nullptr;
}

QAction *UiQt_MenuItemAction(int menuBar, int menuItem) {
    MenuBar *m = findMenuBar(menuBar);
    if (m == nullptr)
        return nullptr;
    auto it = m->items.find(menuItem);
    return it != m->items.end() ? it->second.action.data() : nullptr;
}

bool UiQt_RaiseDisplayedPanel() {
    for (auto &[handle, p] : panels) {
        QWidget *top = p->top;
        if (top == nullptr || top->parentWidget() != nullptr || !top->isVisible())
            continue;
        if (top->isMinimized())
            top->showNormal();
        top->raise();
        top->activateWindow();
        return true;
    }
    return false;
}
