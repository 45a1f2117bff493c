// QMGen2Main.h - the console's chief header: the program's stages and the
// callbacks that the resource files bind by name. The program-wide state
// that it writes lives one layer down, in programstate/QMGen2State.h.
#pragma once

#include "programstate/QMGen2State.h"

// Control callbacks (return 0).
int QuitCallback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int SecondTimerCallback(int panel, int control, int event, void *callbackData, int eventData1,
                        int eventData2);

// The program: start-up, event loop, shutdown. Returns the exit code
// (0 normal end or another instance runs; -1 start-up failed).
int QMGen2_Main(int argc, char *argv[]);

// The three stages of QMGen2_Main, separately callable so that tests can run
// the program's start-up and shutdown around callbacks they drive themselves.
// QMGen2_StartUp returns 1 when the panel is up and the event loop may run,
// 0 when another instance runs (exit code 0), -1 on failure (exit code -1).
int QMGen2_StartUp(int argc, char *argv[]);
// Closes the port, discards the panel. Returns 0.
int QMGen2_ShutDown(void);
