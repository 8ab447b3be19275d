// The real clock thread, at a 1 ms interval so the test takes milliseconds, not seconds.
#include "clock/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Written on the clock thread and read on the test's thread, hence atomic.
std::atomic<int> callbackCalls{0};
void countAndStore()
{
    callbackCalls.fetch_add(1);
    demoTime.store(42.0f, std::memory_order_relaxed);
}

template <typename Condition>
bool waitFor(Condition condition)
{
    // The deadline turns a condition that stays false into a failed test after ten seconds instead
    // of a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(ClockThread, CountsThenFollowsTheInstalledCallback)
{
    tickInterval = 35;  // 35 / 35 = 1 ms
    startClock(35);
    ASSERT_EQ(tickInterval.load(), 1);
    EXPECT_TRUE(waitFor([] { return demoTime.load() >= 5.0f; })) << "the thread does not count";

    setTickSource(countAndStore, 0.0f);
    // Read after the callback is installed. Reaching calls + 4 means the clock thread has begun
    // another call after finishing earlier ones, so 42 is stored by then, and the zero increment
    // leaves it as it is.
    int calls = callbackCalls.load();
    EXPECT_TRUE(waitFor([&] { return callbackCalls.load() > calls + 3; })) << "the callback is not called";
    EXPECT_EQ(demoTime.load(), 42.0f);
}

}  // namespace
