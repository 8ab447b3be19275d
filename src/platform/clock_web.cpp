// The clock's ticks in a web page, which has no thread for them: a browser timer runs each tick and sets
// the next, tickInterval milliseconds later, between the frames on the page's one thread.
#include "clock/clock.h"

#include <emscripten/eventloop.h>

static void tick(void*)
{
    clockTick();
    emscripten_set_timeout(tick, tickInterval.load(std::memory_order_relaxed), nullptr);
}

void startClockThread()
{
    tick(nullptr);
}
