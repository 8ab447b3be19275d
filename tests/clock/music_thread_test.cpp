// The real clock thread ticking the music on the real audio layer (SDL's dummy driver) while the main
// thread switches tracks with the demo's own switch, round after round: every tick reads a stream that
// exists or fails cleanly, and no tick stores the first track's position after demoTime restarts. Built
// under ThreadSanitizer, this is the check that the clock thread, the audio callback and the switch share
// nothing unguarded.
#include "clock/clock.h"
#include "clock/music.h"
#include "demo/timeline.h"

#include "gl_recorder.h"
#include "media_fixtures.h"
#include "test_pack.h"
#include "test_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double unitsPerSecond = 176400 / 3530.0;  // 44,100 Hz stereo

template <typename Condition>
bool waitFor(Condition condition)
{
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(MusicOnTheClockThread, SwitchesNeverLetAStalePositionThrough)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<uint8_t> first = encodeMp3(44100, 2, 4.0), second = encodeMp3(44100, 2, 4.0);
    tickInterval.store(35);  // 1 ms ticks, so that many of them fall on every switch
    startClock(35);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        resetTestShell();
        // The tick runs on throughout: between rounds it queries the stream freed last, which fails cleanly.
        useTestPack({{"MUSIC.MP3", first}, {"MUSIC1.MP3", second}});
        initMusic();
        loadMusic();
        ASSERT_TRUE(testShell.messages.empty()) << testShell.messages[0];
        {
            std::lock_guard<std::mutex> hold(musicLock);
            playMusic(0);
            setTickSource(musicTick, 0.0f);
        }
        ASSERT_TRUE(waitFor([] { return demoTime.load() > 12.0f; })) << "the first track does not drive demoTime";

        Clock::time_point switched = Clock::now();
        switchToPartTwo();
        float highest = 0;
        // A sleep that the clock thread begins during the switch lasts the switch's 1000 ms, so the second
        // track may take that long to show; the bound is checked all the while.
        auto watching = [&] {
            Clock::duration since = Clock::now() - switched;
            return since < std::chrono::milliseconds(100) ||
                   (highest <= 1.0f && since < std::chrono::milliseconds(3000));
        };
        while (watching()) {
            float now = demoTime.load();
            double elapsed = std::chrono::duration<double>(Clock::now() - switched).count();
            // The second track cannot be further in than the time since the switch (the device's first
            // buffers aside); the first track's position was past 12 units.
            ASSERT_LT(now, elapsed * unitsPerSecond + 8.0) << "a tick stored the first track's position";
            highest = std::max(highest, now);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_GT(highest, 1.0f) << "the second track does not drive demoTime";
        std::lock_guard<std::mutex> hold(musicLock);
        stopMusic();
    }
    // The thread is never stopped; from here on it ticks nothing that the test tears down.
    setTickSource(noTick, 0.0f);
}

}  // namespace
