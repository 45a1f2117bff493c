// TickPanel.h - a panel whose only control is the one-second timer, for the
// device link without the program: each tick counts one second in
// systemSecondCount, as the program's own timer callback does. Header only,
// so that the fuzz targets can use it too (link qmg2_comm,
// qmg2_program_state and a platform).
#pragma once

#include "comm/HostDevComm.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"

#include <string>

// The timer's callback: counts the seconds.
inline int TickPanelSecond(int, int, int event, void *, int, int) {
    if (event == EVENT_TIMER_TICK)
        ++systemSecondCount;
    return 0;
}

inline const UiCallbackEntry kTickPanelCallbacks[] = {{"TestSecondTick", TickPanelSecond, nullptr}};

// The panel's resource text, its timer firing every `intervalMs`.
inline std::string TickPanelResource(int intervalMs = 1000) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Tick</class>
 <widget class="QWidget" name="Tick">
  <property name="ctrlId" stdset="0">
   <number>1</number>
  </property>
  <widget class="QmTimer" name="secondTimer">
   <property name="ctrlId" stdset="0">
    <number>15</number>
   </property>
   <property name="callback" stdset="0">
    <string>TestSecondTick</string>
   </property>
   <property name="interval" stdset="0">
    <number>)" +
           std::to_string(intervalMs) +
           R"(</number>
   </property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget>
   <class>QmTimer</class>
   <extends>QWidget</extends>
   <header>QmTimer.h</header>
  </customwidget>
 </customwidgets>
 <resources/>
 <connections/>
</ui>
)";
}

// Installs the panel's callback table and loads the resource file `path`
// (relative to the working directory); then zeroes the second count and
// the quit and stop requests, installs the program's clock and requests as
// the link's hooks and initialises the link. Returns the panel
// handle (> 0), or LoadPanel's error (< 0) with nothing else done.
inline int StartTickPanel(const char *path) {
    SetUiCallbackTable(kTickPanelCallbacks, 1);
    const int panel = LoadPanel(0, path, 1);
    if (panel <= 0)
        return panel;
    systemSecondCount = 0;
    QMGen2_ClearQuitRequest();
    QMGen2_ClearStopRequest();
    comm::InstallHooks({QMGen2_Seconds, QMGen2_StopRequested, QMGen2_QuitRequested});
    HOST_DEV_COMM_Init();
    return panel;
}
