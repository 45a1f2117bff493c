// MemPlatform.cpp - Reset of the whole in-memory platform.
#include "MemPlatform.h"

#include "MemDocument.h"
#include "MemEventLoop.h"
#include "MemRs232.h"
#include "MemRuntime.h"
#include "MemUi.h"

namespace mem {

void Reset() {
    memui::Reset();
    memrs232::Reset();
    memruntime::Reset();
    memdocument::Reset();
    memloop::Reset();
}

} // namespace mem
