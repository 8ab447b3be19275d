// Demo tests set demoTime by hand: the clock thread is never started.
#include "clock/clock.h"

void startClockThread() {}
