// Rs232Module.cpp - the entry of the serial module: the table of the COM
// port functions of Rs232Linux.cpp (on Windows Rs232Windows.cpp). Everything
// else in the module is hidden, so its functions can never bind to the
// program's functions of the same names (Rs232Loader.cpp).
#include "platform/qt/serial/Rs232Module.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const Rs232Module *qmg2_rs232_module() {
    return Rs232Functions();
}
