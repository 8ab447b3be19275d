// The demo clock, ticked by hand: startClockThread is a stand-in that only counts.
#include "clock/clock.h"

#include <gtest/gtest.h>

#include <thread>

static int threadsStarted = 0;
void startClockThread() { ++threadsStarted; }

namespace {

float storedValue = 0;
void storeValue() { demoTime.store(storedValue); }

class Clock : public ::testing::Test {
protected:
    void SetUp() override
    {
        tickInterval = 1000;
        savedTickInterval = 0;
        setTickSource(nullptr, 0.0f);
        threadsStarted = 0;
    }
};

TEST_F(Clock, StartClockDividesTheIntervalTruncatingAndStartsOneThread)
{
    demoTime = 12.5f;
    startClock(35);
    EXPECT_EQ(tickInterval.load(), 28);  // 1000 / 35 is 28.57
    EXPECT_EQ(tickCallback.load(), &noTick);
    EXPECT_EQ(tickIncrement.load(), 1.0f);
    EXPECT_EQ(demoTime.load(), 0.0f);
    EXPECT_EQ(threadsStarted, 1);
}

TEST_F(Clock, SetTickSourceAlwaysResetsDemoTime)
{
    for (float before : {0.0f, 1.0f, 3199.5f, -4.0f}) {
        demoTime = before;
        setTickSource(storeValue, 0.5f);
        EXPECT_EQ(demoTime.load(), 0.0f) << "from " << before;
        EXPECT_EQ(tickCallback.load(), &storeValue);
        EXPECT_EQ(tickIncrement.load(), 0.5f);
    }
}

TEST_F(Clock, NoTickWithIncrementOneCountsTicks)
{
    setTickSource(noTick, 1.0f);
    for (int tick = 1; tick <= 1000; ++tick) {
        clockTick();
        ASSERT_EQ(demoTime.load(), float(tick));
    }
}

TEST_F(Clock, CallbackValueStandsWhenTheIncrementIsZero)
{
    setTickSource(storeValue, 0.0f);
    for (float v : {0.0f, 899.5f, 900.0f, 4294967295.0f / 3530.0f}) {
        storedValue = v;
        clockTick();
        EXPECT_EQ(demoTime.load(), v);
    }
}

TEST_F(Clock, IncrementIsAddedAfterTheCallback)
{
    storedValue = 10.0f;
    setTickSource(storeValue, 2.5f);
    clockTick();
    EXPECT_EQ(demoTime.load(), 12.5f);
}

// The switch to part two resets demoTime from the main thread while the clock thread ticks: a write that
// falls between the tick's read of demoTime and its store must stand. Other adds, which the tick must not
// lose either, make such writes frequent enough to catch.
TEST_F(Clock, TheTickNeverUndoesAWriteThatFallsInsideIt)
{
    setTickSource(noTick, 1.0f);
    constexpr int ticks = 200000;
    std::thread other([] {
        for (int i = 0; i < ticks; ++i) {
            float current = demoTime.load();
            while (!demoTime.compare_exchange_weak(current, current + 1.0f))
                ;
        }
    });
    for (int i = 0; i < ticks; ++i)
        clockTick();
    other.join();
    EXPECT_EQ(demoTime.load(), 2.0f * ticks) << "writes made during a tick were lost";
}

TEST_F(Clock, SaveAndRestoreGiveBackTheInterval)
{
    tickInterval = 28;
    saveTickInterval();
    EXPECT_EQ(tickInterval.load(), 1000);
    EXPECT_EQ(savedTickInterval, 28);
    tickInterval = 5;  // whatever happens in between
    restoreTickInterval();
    EXPECT_EQ(tickInterval.load(), 28);
}

TEST_F(Clock, ZeroDivisorKeepsTheInterval)
{
    startClock(0);
    EXPECT_EQ(tickInterval.load(), 1000);
}

}  // namespace
