// MemRuntime.h - start-up, single-instance guard and browser launch of the
// in-memory platform (internal to platform/mem; tests use MemPlatform.h).
#pragma once

namespace memruntime {

// Every switch back to "works", every count and record emptied.
void Reset();

} // namespace memruntime
