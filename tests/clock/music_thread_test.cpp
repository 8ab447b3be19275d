// The real clock thread ticking the music on the real audio layer (SDL's dummy driver) while the main
// thread switches tracks with the demo's own switch, round after round: every tick reads a stream that
// exists or fails cleanly, and no tick stores the first track's position after demoTime restarts. Built
// under ThreadSanitizer, this is the check that the clock thread, the audio callback and the switch share
// nothing unguarded.
#include "clock/clock.h"
#include "clock/music.h"
#include "demo/timeline.h"
#include "platform/mp3.h"

#include "gl_recorder.h"
#include "media_fixtures.h"
#include "test_pack.h"
#include "test_shell.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

TEST(MusicOnTheClockThread, SwitchesNeverLetAStalePositionThrough)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The second track is shorter than the first has played at every switch, so a position of the first
    // that a tick stores after the restart stands above anything the second can reach, however late the
    // test looks.
    std::vector<uint8_t> first = encodeMp3(44100, 2, 4.0), second = encodeMp3(44100, 2, 0.15);
    Mp3Info info;
    ASSERT_TRUE(probeMp3(second.data(), second.size(), info));
    const float secondLength = static_cast<float>(info.decodedBytes / bytesPerClockUnit);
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
        ASSERT_TRUE(waitUntil([&] { return demoTime.load() > 2 * secondLength; }))
            << "the first track does not drive demoTime";

        switchToPartTwo();
        // Watched until the second track has played to its end. A sleep that the clock thread begins during
        // the switch lasts the switch's 1000 ms, so the second track may take that long to show.
        float highest = 0;
        auto deadline = Clock::now() + std::chrono::duration<double>(30 * timeoutScale());
        while (highest < secondLength && Clock::now() < deadline) {
            float now = demoTime.load();
            ASSERT_LE(now, secondLength) << "a tick stored the first track's position";
            highest = std::max(highest, now);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_EQ(highest, secondLength) << "the second track does not drive demoTime to its end";
        std::lock_guard<std::mutex> hold(musicLock);
        stopMusic();
    }
    // The thread is never stopped; from here on it ticks nothing that the test tears down.
    setTickSource(noTick, 0.0f);
}

}  // namespace
