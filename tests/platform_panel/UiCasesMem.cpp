// The table of platform/ui.h calls (UiCases.cpp) on the in-memory platform.
#include "UiCases.h"

#include "MemPlatform.h"
#include "platform/ui.h"

void ResetToolkit() {
    mem::Reset();
}

int ShownOnColor(int panel, int control) {
    return mem::OnColor(panel, control);
}

int ShownOffColor(int panel, int control) {
    return mem::OffColor(panel, control);
}

int ShownLedValue(int panel, int control) {
    return mem::LedValue(panel, control);
}

bool ShownEnabled(int panel, int control) {
    return mem::Enabled(panel, control);
}

bool ShownMenuItemEnabled(int menuBar, int menuItem) {
    return mem::MenuItemEnabled(menuBar, menuItem);
}

// What the chart holds: the points sent since the last CHART_CLEAR.
int ShownChartPoints(int panel, int control) {
    int points = 0;
    for (const mem::ChartCall &call : mem::ChartCalls(panel, control))
        points = call.kind == CHART_CLEAR ? 0 : points + (call.kind == CHART_POINT ? 1 : 0);
    return points;
}
