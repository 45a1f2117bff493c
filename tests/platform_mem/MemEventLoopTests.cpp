// Virtual time and the event loop of the in-memory platform.
#include "MemFixture.h"

#include "MemPlatform.h"
#include "platform/ui.h"

#include <string>
#include <vector>

namespace {

using EventLoopTest = MemTest;

// Picks the timer ticks of one control from the shared record, in call order. The panel is not
// compared, so ticks of two panels using the same control ID would be mixed.
std::vector<Call> TicksOf(int control) {
    std::vector<Call> ticks;
    for (const Call &c : Calls())
        if (c.control == control && c.event == EVENT_TIMER_TICK)
            ticks.push_back(c);
    return ticks;
}

TEST_F(EventLoopTest, WaitJumpsToTheNextEventAndProcessingNeverMovesTheClock) {
    std::string log;
    mem::At(5000, [&] { log += "a"; });
    mem::At(7000, [&] { log += "b"; });
    // Both events lie in the future, so processing runs neither and the clock stays at 0.
    ProcessSystemEvents();
    EXPECT_EQ(mem::NowMs(), 0);
    EXPECT_EQ(log, "");

    WaitForSystemEvents();
    EXPECT_EQ(mem::NowMs(), 5000);
    EXPECT_EQ(log, "a");

    // Something due now: the wait only processes.
    mem::At(1000, [&] { log += "late"; });
    // The time 1000 is already behind the clock at 5000. The event runs at once and the clock does
    // not go back.
    WaitForSystemEvents();
    EXPECT_EQ(mem::NowMs(), 5000);
    EXPECT_EQ(log, "alate");

    // The span counts from now, 5000 + 10000 = 15000. The clock goes all the way there, although
    // the last event was at 7000.
    mem::RunFor(10000);
    EXPECT_EQ(mem::NowMs(), 15000);
    EXPECT_EQ(log, "alateb");
}

TEST_F(EventLoopTest, SameTimeEventsRunInOrderAndEventsQueuedForNowRunInTheSamePass) {
    std::string log;
    mem::At(100, [&] {
        log += "a";
        // Queued for the current time while "b" is already waiting, so it runs after "b" but
        // before the wait returns. The event one millisecond later stays queued, which is why "d"
        // is missing from the log.
        mem::At(mem::NowMs(), [&] { log += "c"; });
        mem::At(mem::NowMs() + 1, [&] { log += "d"; });
    });
    mem::At(100, [&] { log += "b"; });
    WaitForSystemEvents();
    EXPECT_EQ(log, "abc");
    EXPECT_EQ(mem::NowMs(), 100);
}

TEST_F(EventLoopTest, TimerTicksEveryIntervalWhileEnabledAndStopsWithItsPanel) {
    int panel = loadTestPanel();
    mem::RunUntil(1000);
    EXPECT_EQ(TicksOf(kTimer), (std::vector<Call>{{250, panel, kTimer, EVENT_TIMER_TICK, 0},
                                                  {500, panel, kTimer, EVENT_TIMER_TICK, 0},
                                                  {750, panel, kTimer, EVENT_TIMER_TICK, 0},
                                                  {1000, panel, kTimer, EVENT_TIMER_TICK, 0}}));
    EXPECT_TRUE(TicksOf(kIdleTimer).empty()); // disabled in the file

    // Enabling starts a timer a full interval later; dimming stops it.
    SetInputMode(panel, kIdleTimer, INPUT_ENABLED);
    SetInputMode(panel, kTimer, INPUT_DIMMED);
    // From 1000 the 100 ms timer ticks at 1100 and 1200. The dimmed one would have been due at
    // exactly 1250, so a count still at 4 shows that it stopped.
    mem::RunUntil(1250);
    EXPECT_EQ(TicksOf(kTimer).size(), 4u);
    ASSERT_EQ(TicksOf(kIdleTimer).size(), 2u);
    EXPECT_EQ(TicksOf(kIdleTimer)[0].atMs, 1100);

    DiscardPanel(panel);
    size_t before = Calls().size();
    // Gives the wait something to reach; with nothing queued it would abort the test.
    mem::At(5000, [] {});
    WaitForSystemEvents();
    EXPECT_EQ(mem::NowMs(), 5000); // no stale tick woke the wait earlier
    EXPECT_EQ(Calls().size(), before);
}

TEST_F(EventLoopTest, QuitUserInterfaceEndsTheInnermostRunningLevel) {
    int innerResult = -100;
    int depthInside = -1;
    // Runs inside the outer loop and starts a second one. The quit at 200 ends only that inner
    // loop, then this callback returns and the outer loop goes on to the quit at 300.
    mem::At(100, [&] {
        depthInside = mem::LoopDepth();
        mem::At(200, [] { QuitUserInterface(7); });
        innerResult = RunUserInterface();
        EXPECT_EQ(mem::NowMs(), 200);
    });
    mem::At(300, [] { QuitUserInterface(3); });
    mem::At(300, [] { ADD_FAILURE() << "runs after the loop was told to end"; });

    EXPECT_EQ(RunUserInterface(), 3);
    EXPECT_EQ(innerResult, 7);
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(mem::LoopDepth(), 0);
    EXPECT_EQ(mem::NowMs(), 300);
    EXPECT_EQ(QuitUserInterface(0), -1); // no loop to end
    mem::Reset();                        // drops the event left over
}

TEST_F(EventLoopTest, BusyLoopDetectorCountsOnlyCallsWithoutTheClockMoving) {
    // A poll that sleeps now and then is no busy loop.
    mem::At(1, [] {});
    // The two runs make 199980 calls together, but the wait between them moves the clock from 0 to
    // 1, so they are not counted as one.
    for (int i = 0; i < 99990; ++i)
        ProcessSystemEvents();
    WaitForSystemEvents();
    for (int i = 0; i < 99990; ++i)
        ProcessSystemEvents();
    EXPECT_EQ(mem::NowMs(), 1);
}

using EventLoopDeathTest = MemTest;

TEST_F(EventLoopDeathTest, RunsThatCannotEndAbortTheTest) {
    // EXPECT_DEATH runs its statement in a child process, so the clock, panel and time limit
    // changed in there do not reach the checks that follow.
    EXPECT_DEATH(
        {
            for (;;)
                ProcessSystemEvents();
        },
        "busy loop");
    EXPECT_DEATH(WaitForSystemEvents(), "nothing left to happen");
    // The panel's 250 ms timer keeps supplying events, so this loop never runs dry and only the
    // time limit can end it.
    EXPECT_DEATH(
        {
            mem::SetVirtualTimeLimit(60000);
            loadTestPanel();
            RunUserInterface();
        },
        "virtual time limit of 60000 ms");
}

} // namespace
