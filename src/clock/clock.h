// The demo clock: one number, demoTime, kept by a thread that calls a replaceable tick callback and then
// adds a fixed increment, every tickInterval milliseconds. The words shared with the clock thread are
// atomics; each is read and written whole, so relaxed order is enough.
#pragma once

#include <atomic>
#include <cstdint>

using TickCallback = void (*)();

extern std::atomic<float> demoTime;             // clock units; the music position once musicTick is installed
extern std::atomic<TickCallback> tickCallback;  // called once per tick on the clock thread
extern std::atomic<float> tickIncrement;        // added to demoTime after every callback
extern std::atomic<int32_t> tickInterval;       // milliseconds slept after every tick; 1000 at start
extern int32_t savedTickInterval;               // main thread only

// Divides tickInterval by divisor (truncating), installs noTick with increment 1 and starts the thread.
void startClock(int32_t divisor);
void setTickSource(TickCallback callback, float increment);  // also resets demoTime to 0
void saveTickInterval();     // puts tickInterval aside and sets it to 1000 ms
void restoreTickInterval();
void noTick();
void clockTick();            // one tick: the callback, then demoTime += tickIncrement
[[noreturn]] void clockThread();

// Starts clockThread for the rest of the run. The real program runs it on a thread; the offline renderer,
// which sets demoTime itself for every frame, and tests put their own implementation here.
void startClockThread();
