// BenchStartUp.h - row 6: start-up to the main window shown, CPU time up to
// then, and resident memory after start-up, of the program (its real
// executable) beside a bare Qt 6 Widgets window of the panel's size (the
// least any Qt 6 program pays), the main panel alone (what Qt 6 pays to
// show this panel) and CuteCom, a serial terminal a technician might use
// instead, all as X clients of one Xvfb server: once with a session bus of
// their own (rows 6a to 6c), once without one (6d to 6f).
//
// Start-up: from the spawn of the process to the MapNotify of its first
// top-level window (found by _NET_WM_PID), as the server reports it.
// CPU: the run time of all its threads when that MapNotify arrives.
// Memory: VmRSS of /proc/<pid>/status one second after that. The programs
// take turns start by start; a warm-up start of each comes first, and the
// figures are medians of `starts` starts. CuteCom is measured when the
// `cutecom` command is found on PATH; else its figures read "not installed".
#pragma once

// Returns 0 when the program was measured, 1 otherwise (its rows say why).
int BenchCaseStartUp(int starts);
