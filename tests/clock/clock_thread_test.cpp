// The real clock thread, at a 1 ms interval so the test takes milliseconds, not seconds.
#include "clock/clock.h"

#include "waiting.h"

#include <gtest/gtest.h>

namespace {

// Written on the clock thread and read on the test's thread, hence atomic.
std::atomic<int> callbackCalls{0};
void countAndStore()
{
    callbackCalls.fetch_add(1);
    demoTime.store(42.0f, std::memory_order_relaxed);
}

TEST(ClockThread, CountsThenFollowsTheInstalledCallback)
{
    tickInterval = 35;  // 35 / 35 = 1 ms
    startClock(35);
    ASSERT_EQ(tickInterval.load(), 1);
    EXPECT_TRUE(waitUntil([] { return demoTime.load() >= 5.0f; })) << "the thread does not count";

    setTickSource(countAndStore, 0.0f);
    int calls = callbackCalls.load();
    EXPECT_TRUE(waitUntil([&] { return callbackCalls.load() > calls + 3; })) << "the callback is not called";
    EXPECT_EQ(demoTime.load(), 42.0f);
}

}  // namespace
