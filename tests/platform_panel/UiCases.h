// UiCases.h - one table of platform/ui.h calls (UiCases.cpp), run against
// each toolkit: UiCasesQt.cpp builds it into a test program on Qt,
// UiCasesMem.cpp into one on the in-memory platform. Each gives what its
// toolkit shows beyond what ui.h itself reads back.
#pragma once

// Forgets every panel of an earlier case.
void ResetToolkit();

// What the toolkit shows of a control: an LED's colours (0xRRGGBB) and
// value, whether a control or menu item takes input, the readings a chart
// holds.
int ShownOnColor(int panel, int control);
int ShownOffColor(int panel, int control);
int ShownLedValue(int panel, int control);
bool ShownEnabled(int panel, int control);
bool ShownMenuItemEnabled(int menuBar, int menuItem);
int ShownChartPoints(int panel, int control);
