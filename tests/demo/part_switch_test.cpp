// The switch to part two against the clock thread: part one's textures go, the track changes under the
// music lock with the clock's interval lengthened, and no tick can leave a stale position behind.
#include "audio_recorder.h"
#include "demo_fixture.h"

#include "assets/arena.h"
#include "clock/music.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class PartSwitch : public testing::Test {
protected:
    static void SetUpTestSuite() { initArena(4000000); }

    void SetUp() override
    {
        resetTimeline();
        // Two streams, the first playing, as the start-up leaves them.
        loadMusic();
        playMusic(0);
        tickInterval.store(28);
        audioCalls.clear();
        positionQueries.clear();
    }
};

TEST_F(PartSwitch, TrackChangesUnderTheMusicLockWithTheLongInterval)
{
    demoTime.store(3150);
    switchToPartTwo();

    ASSERT_EQ(audioCalls.size(), 4u);
    const char* order[] = {"stop", "free", "start", "play"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(audioCalls[i].name, order[i]);
        EXPECT_TRUE(audioCalls[i].musicLockHeld) << audioCalls[i].name << " without the music lock";
        EXPECT_EQ(audioCalls[i].tickInterval, 1000) << audioCalls[i].name;
    }
    EXPECT_EQ(audioCalls[1].stream, 1u) << "the first track's stream is freed";
    EXPECT_EQ(audioCalls[3].stream, 2u) << "the second track's stream plays";
    EXPECT_EQ(demoTime.load(), 0.0f);
    EXPECT_EQ(tickInterval.load(), 28);
    std::vector<GlCall> deleted = glRecorderCalls("glDeleteTextures");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].args[0], 10);
}

TEST_F(PartSwitch, TickCaughtInsideItsQueryCannotStoreAfterTheRestart)
{
    // A tick that has asked the first stream for its position and not yet stored it.
    stalePosition = 3150 * 3530;
    holdPositionQueries.store(true);
    std::thread tick(musicTick);
    while (queriesWaiting.load() == 0)
        std::this_thread::yield();

    std::thread frame(switchToPartTwo);
    // Time for a switch that ignored the lock to run ahead; one that takes it waits for the tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    holdPositionQueries.store(false);
    tick.join();
    frame.join();

    EXPECT_EQ(demoTime.load(), 0.0f) << "the stale position of the first track survived the switch";
    musicTick();
    ASSERT_EQ(positionQueries.size(), 2u);
    EXPECT_EQ(positionQueries[0], 1u);
    EXPECT_EQ(positionQueries[1], 2u) << "a tick after the switch must read the second track";
}

}  // namespace
