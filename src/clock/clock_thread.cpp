#include "clock/clock.h"

#include <thread>

// The thread ticks until the process ends; it is never joined, so it is detached at once.
void startClockThread()
{
    std::thread(clockThread).detach();
}
