// ConsoleFixture.h - the program on the in-memory platform (ProgramTest),
// with its whole main loop and the settings file's items at hand.
#pragma once

#include "ProgramFixture.h"

class ConsoleTest : public ProgramTest {
  protected:
    // The whole program, QMGen2_Main, with actions scheduled beforehand (mem::At).
    int runProgram();

    // Settings file items, through the settings module.
    void saveSetting(int item, int value);
    int setting(int item);
};
