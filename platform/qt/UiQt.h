// UiQt.h - what the Qt toolkit offers beyond platform/ui.h: the widgets
// behind panel and menu bar handles, for the runtime module (raising the
// window when a second instance starts) and for tests that drive the real
// panels with QTest.
//
// Tests find a control's widget with UiQt_ControlWidget, or by its
// "ctrlId" property (every control of a resource carries one; its
// "callback" property names the callback). Every control also has an
// accessible name. LEDs are QmLed, timers QmTimer, charts QmChart
// (platform/qt/QmLed.h, QmTimer.h, QmChart.h); popups are QMessageBoxes
// named "qmPopup".
#pragma once

class QAction;
class QMenuBar;
class QWidget;

// The top-level widget of `panel`; nullptr when the handle is not a panel.
QWidget *UiQt_PanelWidget(int panel);
// The widget of control `control` of `panel`; nullptr when there is none.
QWidget *UiQt_ControlWidget(int panel, int control);
// The menu bar widget behind a LoadMenuBar handle; nullptr when unknown.
QMenuBar *UiQt_MenuBarWidget(int menuBar);
// The action of item `menuItem` of `menuBar`; nullptr when unknown.
QAction *UiQt_MenuItemAction(int menuBar, int menuItem);

// Brings the first displayed top-level panel (the oldest) to the front
// and activates it; restores it when minimised. Returns false when no
// panel is displayed.
bool UiQt_RaiseDisplayedPanel();
