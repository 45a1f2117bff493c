// The table of platform/ui.h calls (UiCases.cpp) on the Qt toolkit.
#include "UiCases.h"

#include "platform/qt/QmChart.h"
#include "platform/qt/QmLed.h"
#include "platform/qt/UiQt.h"

#include <QAction>
#include <QWidget>

namespace {

// Answers the shared table's questions from the live Qt objects: the ids are turned into a widget
// or action, and a cast picks out the class the question is about. An object that is absent or of
// another class gives -1 for a number and false for a state.
QmLed *LedOf(int panel, int control) {
    return qobject_cast<QmLed *>(UiQt_ControlWidget(panel, control));
}

// QColor::rgb() carries alpha in the top byte. The mask drops it, so opaque green 0xFF00FF00
// becomes 0x00FF00 and no colour can equal the -1 that means no LED.
int RgbOf(const QColor &colour) {
    return static_cast<int>(colour.rgb() & 0xFFFFFF);
}

} // namespace

void ResetToolkit() {}

int ShownOnColor(int panel, int control) {
    QmLed *led = LedOf(panel, control);
    return led != nullptr ? RgbOf(led->onColor()) : -1;
}

int ShownOffColor(int panel, int control) {
    QmLed *led = LedOf(panel, control);
    return led != nullptr ? RgbOf(led->offColor()) : -1;
}

int ShownLedValue(int panel, int control) {
    QmLed *led = LedOf(panel, control);
    return led != nullptr ? led->value() : -1;
}

bool ShownEnabled(int panel, int control) {
    // isEnabled() is also false while a parent widget is disabled, not only when the control
    // itself is.
    QWidget *widget = UiQt_ControlWidget(panel, control);
    return widget != nullptr && widget->isEnabled();
}

bool ShownMenuItemEnabled(int menuBar, int menuItem) {
    QAction *action = UiQt_MenuItemAction(menuBar, menuItem);
    return action != nullptr && action->isEnabled();
}

int ShownChartPoints(int panel, int control) {
    auto *chart = qobject_cast<QmChart *>(UiQt_ControlWidget(panel, control));
    return chart != nullptr ? static_cast<int>(chart->points().size()) : -1;
}
