// QMGen2Flags.h - the program-wide operator flags and the seconds counter,
// as the layers below the console see them. The console owns and writes
// them (QMGen2Globals.cpp); the device link only reads them.
#pragma once

#include <cstdint>

extern int QMGen2_QuitRequest;       // 1 once QUIT was pressed; never reset
extern int QMGen2_StopRequest;       // 1 after Stop; reset by Connect, Disconnect, each calibration
extern uint32_t systemSecondCount;   // one-second timer ticks since start-up; wraps at 2^32
