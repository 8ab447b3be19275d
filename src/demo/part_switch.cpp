// The change from part one to part two, made by the first frame of part two.
#include "assets/image.h"
#include "clock/clock.h"
#include "clock/music.h"
#include "demo/timeline.h"

#include <mutex>

void switchToPartTwo()
{
    deleteTextureSlots(partOneFreedSlots);
    saveTickInterval();
    {
        // A tick that read the first track stores its position before demoTime restarts, and no tick
        // queries the first stream once it is freed.
        std::lock_guard<std::mutex> hold(musicLock);
        stopMusic();
        playMusic(1);
        demoTime.store(0.0f, std::memory_order_relaxed);
    }
    restoreTickInterval();
}
