// Rs232Module.h - what the serial module hands to the program: one table
// with every function of platform/rs232.h, found under the C name
// qmg2_rs232_module. The program checks version and size before it calls
// anything through the table, so a module of another build is refused
// rather than called with the wrong layout.
#pragma once

#include "platform/rs232.h"

#include <cstddef>

inline constexpr int rs232ModuleVersion = 1;
inline constexpr char rs232ModuleEntryName[] = "qmg2_rs232_module";

struct Rs232Module {
    // These two first, in every version of the table.
    int version;      // rs232ModuleVersion of the module's build
    std::size_t size; // sizeof(Rs232Module) in the module's build
    decltype(&OpenComConfig) openComConfig;
    decltype(&InstallComCallback) installComCallback;
    decltype(&FlushOutQ) flushOutQ;
    decltype(&FlushInQ) flushInQ;
    decltype(&GetInQLen) getInQLen;
    decltype(&ComRd) comRd;
    decltype(&ComWrt) comWrt;
    decltype(&CloseCom) closeCom;
};

extern "C" {
using Rs232ModuleEntry = const Rs232Module *(*)();
}
