// MemEventLoop.cpp - virtual clock, event queue and event loop of the
// in-memory platform: ProcessSystemEvents, WaitForSystemEvents,
// RunUserInterface and QuitUserInterface, and the scheduling part of
// MemPlatform.h.
//
// A wait that has nothing due jumps the clock to the next queued event; a
// wait with nothing queued at all would sleep for ever, so the test is
// aborted. Calls of the event processing that never let the clock move are
// counted; 100000 in a row are a busy loop and abort the test.
#include "MemEventLoop.h"

#include "MemPlatform.h"
#include "platform/ui.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr long long kDefaultTimeLimitMs = 24LL * 60 * 60 * 1000;
constexpr int kBusyLoopCalls = 100000;

struct Event {
    int ownerPanel;
    std::function<void()> action;
};

// One running RunUserInterface.
struct Level {
    bool quit = false;
    int code = 0;
};

long long nowMs = 0;
long long timeLimitMs = kDefaultTimeLimitMs;
int callsWithoutAdvance = 0;
// multimap keeps equal keys in insertion order: ties run first come, first served.
std::multimap<long long, Event> queue;
std::vector<std::shared_ptr<Level>> levels;

[[noreturn]] void Abort(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::fputs("mem platform: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::fflush(stderr);
    std::abort();
}

void AdvanceTo(long long atMs) {
    if (atMs <= nowMs)
        return;
    if (atMs > timeLimitMs)
        Abort("virtual time limit of %lld ms reached (next event at %lld ms): the run does not end",
              timeLimitMs, atMs);
    nowMs = atMs;
    callsWithoutAdvance = 0;
}

void CountCallWithoutAdvance(const char *caller) {
    if (++callsWithoutAdvance >= kBusyLoopCalls)
        Abort("busy loop: %d calls of the event processing (last: %s) at %lld ms without the clock "
              "moving; a wait that has nothing to do must call WaitForSystemEvents",
              callsWithoutAdvance, caller, nowMs);
}

// Runs the earliest event if it is due; false when none is.
bool RunOneDue() {
    auto first = queue.begin();
    if (first == queue.end() || first->first > nowMs)
        return false;
    std::function<void()> action = std::move(first->second.action);
    queue.erase(first);
    action();
    return true;
}

// Runs everything due now, including what those events queue for now.
// `level` set: stops after the event that ended that loop level, like an
// event loop that returns once it is told to.
void RunDue(const Level *level) {
    while (RunOneDue())
        if (level != nullptr && level->quit)
            return;
}

void WaitStep(const Level *level) {
    if (queue.empty())
        Abort("WaitForSystemEvents at %lld ms with nothing left to happen (no timer, no bytes on "
              "the way, no scheduled action): the program would sleep for ever",
              nowMs);
    long long next = queue.begin()->first;
    if (next > nowMs)
        AdvanceTo(next);
    else
        CountCallWithoutAdvance("WaitForSystemEvents");
    RunDue(level);
}

} // namespace

namespace memloop {

long long Now() {
    return nowMs;
}

void Schedule(long long atMs, int ownerPanel, std::function<void()> action) {
    queue.emplace(atMs < nowMs ? nowMs : atMs, Event{ownerPanel, std::move(action)});
}

void DropPanelEvents(int panel) {
    for (auto it = queue.begin(); it != queue.end();)
        it = it->second.ownerPanel == panel ? queue.erase(it) : std::next(it);
}

void RunUntil(long long atMs) {
    for (;;) {
        RunDue(nullptr);
        if (queue.empty() || queue.begin()->first > atMs)
            break;
        AdvanceTo(queue.begin()->first);
    }
    AdvanceTo(atMs);
}

int LoopDepth() {
    return static_cast<int>(levels.size());
}

void Reset() {
    // A loop still running (a test that reset from inside a callback) ends.
    for (auto &level : levels)
        level->quit = true;
    levels.clear();
    queue.clear();
    nowMs = 0;
    timeLimitMs = kDefaultTimeLimitMs;
    callsWithoutAdvance = 0;
}

void SetTimeLimit(long long ms) {
    timeLimitMs = ms;
}

} // namespace memloop

int ProcessSystemEvents(void) {
    CountCallWithoutAdvance("ProcessSystemEvents");
    RunDue(nullptr);
    return 0;
}

int WaitForSystemEvents(void) {
    WaitStep(nullptr);
    return 0;
}

int RunUserInterface(void) {
    auto level = std::make_shared<Level>();
    levels.push_back(level);
    while (!level->quit)
        WaitStep(level.get());
    for (auto it = levels.begin(); it != levels.end(); ++it)
        if (*it == level) {
            levels.erase(it);
            break;
        }
    return level->code;
}

int QuitUserInterface(int returnCode) {
    if (levels.empty())
        return -1;
    levels.back()->quit = true;
    levels.back()->code = returnCode;
    return 0;
}

namespace mem {

long long NowMs() {
    return nowMs;
}

void At(long long atMs, std::function<void()> action) {
    memloop::Schedule(atMs, 0, std::move(action));
}

void RunUntil(long long atMs) {
    memloop::RunUntil(atMs);
}

void RunFor(long long ms) {
    memloop::RunUntil(nowMs + ms);
}

int LoopDepth() {
    return memloop::LoopDepth();
}

void SetVirtualTimeLimit(long long ms) {
    memloop::SetTimeLimit(ms);
}

} // namespace mem
