// MemUi.h - the in-memory panels, controls, menu bars and popups
// (internal to platform/mem; tests use MemPlatform.h).
#pragma once

namespace memui {

// Forgets every panel, menu bar and popup record; handles start at 1 again;
// popup handler back to the default. The callback table stays.
void Reset();

} // namespace memui
