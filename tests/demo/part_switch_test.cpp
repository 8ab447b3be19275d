// The switch to part two against the clock thread: part one's textures go, the track changes under the
// music lock with the clock's interval lengthened, and no tick can leave a stale position behind.
#include "demo_fixture.h"
#include "test_audio.h"
#include "test_pack_file.h"
#include "test_pack.h"
#include "waiting.h"

#include "clock/music.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

namespace {

struct MomentOfCall {
    std::string call;
    bool musicLockHeld;
    int32_t tickInterval;
};

std::vector<MomentOfCall> moments;
std::atomic<bool> holdQueries{false};
std::atomic<int> queriesWaiting{0};

// Asked from another thread: a thread may not try a mutex it holds itself.
bool musicLockHeld()
{
    return std::async(std::launch::async, [] {
               bool got = musicLock.try_lock();
               if (got)
                   musicLock.unlock();
               return !got;
           }).get();
}

void noteMoment(const std::string& call)
{
    if (call.rfind("position", 0) == 0) {
        // A query held as a slow device would, while the test lets the other thread run.
        if (holdQueries.load()) {
            ++queriesWaiting;
            while (holdQueries.load())
                std::this_thread::yield();
            --queriesWaiting;
        }
        return;
    }
    moments.push_back({call, musicLockHeld(), tickInterval.load()});
}

class PartSwitch : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useTestPack({{"MUSIC.MP3", mp3Lookalike(1)}, {"MUSIC1.MP3", mp3Lookalike(2)}});
    }

    void SetUp() override
    {
        resetTimeline();
        resetTestAudio();
        // Two streams, the first playing, as the start-up leaves them.
        initMusic();
        loadMusic();
        playMusic(0);
        tickInterval.store(28);
        moments.clear();
        testAudio.hook = noteMoment;
    }
};

TEST_F(PartSwitch, TrackChangesUnderTheMusicLockWithTheLongInterval)
{
    demoTime.store(3150);
    switchToPartTwo();

    const char* order[] = {"stop", "free 1", "start", "play 2"};
    ASSERT_EQ(moments.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(moments[i].call, order[i]);
        EXPECT_TRUE(moments[i].musicLockHeld) << moments[i].call << " without the music lock";
        EXPECT_EQ(moments[i].tickInterval, 1000) << moments[i].call;
    }
    EXPECT_EQ(demoTime.load(), 0.0f);
    EXPECT_EQ(tickInterval.load(), 28);
    std::vector<GlCall> deleted = glRecorderCalls("glDeleteTextures");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].args[0], 10);
}

TEST_F(PartSwitch, TickCaughtInsideItsQueryCannotStoreAfterTheRestart)
{
    // A tick that has asked the first stream for its position and not yet stored it.
    testAudio.streams[0].position.store(3150 * 3530);
    holdQueries.store(true);
    std::thread tick(musicTick);
    while (queriesWaiting.load() == 0)
        std::this_thread::yield();

    std::atomic<pid_t> frameThread{0};
    std::atomic<bool> switched{false};
    std::thread frame([&] {
        frameThread = threadId();
        switchToPartTwo();
        switched = true;
    });
    // A switch that ignored the lock runs to its end; one that takes it stops at the lock the tick holds.
    EXPECT_TRUE(waitUntil([&] { return switched || (frameThread && threadWaitsOn(frameThread, &musicLock)); }));
    holdQueries.store(false);
    tick.join();
    frame.join();
    EXPECT_EQ(demoTime.load(), 0.0f) << "the stale position of the first track survived the switch";

    // Every later tick reads the second track.
    testAudio.streams[1].position.store(3530);
    musicTick();
    EXPECT_EQ(demoTime.load(), 1.0f);
}

}  // namespace
