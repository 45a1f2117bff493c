// BenchStartUp.h - row 6: start-up to the main window shown, and resident
// memory after start-up, of the program (its real executable) and of
// CuteCom, a serial terminal a technician might use instead, both as X
// clients of one Xvfb server.
//
// Start-up: from the spawn of the process to the MapNotify of its first
// top-level window (found by _NET_WM_PID), as the server reports it.
// Memory: VmRSS of /proc/<pid>/status one second after that. A warm-up start
// of each program comes first; the figures are medians of `starts` starts.
// CuteCom is measured when the `cutecom` command is found on PATH; else its
// figures read "not installed".
#pragma once

// Returns 0 when the program was measured, 1 otherwise (its rows say why).
int BenchCaseStartUp(int starts);
