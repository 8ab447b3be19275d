#include "clock/clock.h"

#include <chrono>
#include <thread>

std::atomic<float> demoTime{0.0f};
std::atomic<TickCallback> tickCallback{nullptr};
std::atomic<float> tickIncrement{0.0f};
std::atomic<int32_t> tickInterval{1000};
int32_t savedTickInterval = 0;

void noTick() {}

void setTickSource(TickCallback callback, float increment)
{
    tickCallback.store(callback, std::memory_order_relaxed);
    tickIncrement.store(increment, std::memory_order_relaxed);
    demoTime.store(0.0f, std::memory_order_relaxed);
}

void startClock(int32_t divisor)
{
    if (divisor != 0)
        tickInterval.store(tickInterval.load(std::memory_order_relaxed) / divisor, std::memory_order_relaxed);
    setTickSource(noTick, 1.0f);
    startClockThread();
}

void saveTickInterval()
{
    savedTickInterval = tickInterval.load(std::memory_order_relaxed);
    tickInterval.store(1000, std::memory_order_relaxed);
}

void restoreTickInterval()
{
    tickInterval.store(savedTickInterval, std::memory_order_relaxed);
}

void clockTick()
{
    if (TickCallback callback = tickCallback.load(std::memory_order_relaxed))
        callback();
    // Added onto whatever demoTime holds when the add lands (the value the callback just stored, or the
    // restart that the part switch stored meanwhile): a plain read and store could put a position from
    // before the switch back after it.
    float increment = tickIncrement.load(std::memory_order_relaxed);
    float current = demoTime.load(std::memory_order_relaxed);
    while (!demoTime.compare_exchange_weak(current, increment + current, std::memory_order_relaxed))
        ;
}

void clockThread()
{
    for (;;) {
        clockTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(tickInterval.load(std::memory_order_relaxed)));
    }
}
