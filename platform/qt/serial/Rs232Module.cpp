// Rs232Module.cpp - the entry of the serial module: the COM port functions
// of Rs232Qt.cpp as one table (Rs232Module.h). Everything else in the
// module is hidden, so its functions can never bind to the program's
// functions of the same names (Rs232Loader.cpp).
#include "platform/qt/serial/Rs232Module.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const Rs232Module *qmg2_rs232_module() {
    static const Rs232Module table = {
        .version = rs232ModuleVersion,
        .size = sizeof(Rs232Module),
        .openComConfig = &OpenComConfig,
        .installComCallback = &InstallComCallback,
        .flushOutQ = &FlushOutQ,
        .flushInQ = &FlushInQ,
        .getInQLen = &GetInQLen,
        .comRd = &ComRd,
        .comWrt = &ComWrt,
        .closeCom = &CloseCom,
    };
    return &table;
}
