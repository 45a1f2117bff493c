// MemRs232.h - the in-memory COM ports (internal to platform/mem; tests use
// MemPlatform.h).
#pragma once

namespace memrs232 {

// Forgets every port, device, record and setting.
void Reset();

} // namespace memrs232
