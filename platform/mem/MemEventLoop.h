// MemEventLoop.h - the in-memory platform's virtual clock and event queue
// (internal to platform/mem).
//
// Invariants: the clock only moves forward, and only to the time of the next
// queued event (or to a time a test runs to), so every event runs exactly at
// its own time. Events run in time order; events of the same time run in
// the order they were queued. An event is taken off the queue before it
// runs, so event processing may nest (a callback that waits).
#pragma once

#include <functional>

namespace memloop {

// Current virtual time in ms.
long long Now();

// Queues `action` for `atMs` (now, if that has passed). `ownerPanel` > 0
// ties the event to a panel so that DropPanelEvents can take it back.
void Schedule(long long atMs, int ownerPanel, std::function<void()> action);

// Forgets every queued event owned by `panel` (its timer ticks).
void DropPanelEvents(int panel);

// Runs queued events up to and including `atMs`, then sets the clock to
// `atMs` (never backwards). Does not count as a busy-loop call.
void RunUntil(long long atMs);

// Number of RunUserInterface levels running now.
int LoopDepth();

// Clock to 0, queue and run levels empty, busy counter and time limit reset.
void Reset();

void SetTimeLimit(long long ms);

} // namespace memloop
