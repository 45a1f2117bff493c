// Rs232Module.h - the COM port functions as one table: every function of
// platform/rs232.h. The serial module hands its table to the program under
// the C name qmg2_rs232_module; the program checks version and size before
// it calls anything through the table, so a module of another build is
// refused rather than called with the wrong layout.
#pragma once

#include "platform/rs232.h"

#include <cstddef>

inline constexpr int rs232ModuleVersion = 2;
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
    decltype(&GetComPortDevice) getComPortDevice;
    decltype(&GetComPortMissingGroup) getComPortMissingGroup;
};

extern "C" {
using Rs232ModuleEntry = const Rs232Module *(*)();
}

// The table that this build's calls of platform/rs232.h go to (Rs232Api.cpp):
// in the program the serial module's, loaded at the first call
// (Rs232Loader.cpp), nullptr when it cannot be loaded; in the serial module
// and the static library the system's own ports (Rs232Linux.cpp,
// Rs232Windows.cpp).
const Rs232Module *Rs232Functions();
