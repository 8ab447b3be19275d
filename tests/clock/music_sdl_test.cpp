// The music streams on the real audio layer under SDL's dummy driver, with tracks encoded in the test:
// demoTime follows the track at about 50 units a second, from 0, and from 0 again on the second track.
#include "clock/music.h"

#include "clock/clock.h"
#include "media_fixtures.h"
#include "test_pack.h"
#include "test_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// About 49.97 units a second.
constexpr double unitsPerSecond = 176400 / 3530.0;  // 44,100 Hz stereo

class MusicOnTheDummyDriver : public testing::Test {
protected:
    void SetUp() override
    {
        // SDL reads this variable when its audio starts, so it has to be set before initMusic.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        resetTestShell();
    }
};

TEST_F(MusicOnTheDummyDriver, EachTrackStartsAtZeroAndRunsInRealTime)
{
    useTestPack({{"MUSIC.MP3", encodeMp3(44100, 2, 3.0)}, {"MUSIC1.MP3", encodeMp3(44100, 2, 3.0)}});
    initMusic();
    loadMusic();
    EXPECT_TRUE(testShell.messages.empty());
    playMusic(0);
    EXPECT_LT(musicPosition(), 5.0f) << "just started";
    // Lets playback get going first. The rate is taken from the difference to this later position,
    // so a slow start of the device does not count against it.
    sleepSeconds(0.15);
    float first = musicPosition();
    auto start = std::chrono::steady_clock::now();
    sleepSeconds(0.5);
    musicTick();
    // The elapsed time is measured, as a sleep may overrun its 0.5 s. The tolerance then accepts
    // roughly 37.5 to 62.5 units a second.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double rate = (demoTime.load() - first) / seconds;
    EXPECT_NEAR(rate, unitsPerSecond, unitsPerSecond * 0.25) << "clock units per second";

    {
        // The block ends before musicTick is called, because the tick takes this lock itself and
        // would wait on its own thread.
        std::lock_guard<std::mutex> hold(musicLock);
        stopMusic();
        playMusic(1);
        demoTime = 0.0f;
    }
    musicTick();
    EXPECT_LT(demoTime.load(), 5.0f) << "the second track counts from its start";
    sleepSeconds(0.4);
    musicTick();
    // 0.4 s should give about 20 units; half of that is enough to show that the second track runs.
    EXPECT_GT(demoTime.load(), 0.2 * unitsPerSecond);
}

TEST_F(MusicOnTheDummyDriver, AnEntryThatIsNotAnMp3EndsItsPartAtTheFirstTick)
{
    useTestPack({{"MUSIC.MP3", std::vector<uint8_t>(20000, 0x55)}, {"MUSIC1.MP3", encodeMp3(44100, 2, 1.0)}});
    initMusic();
    loadMusic();
    // Only the first entry is bad, so exactly one message is expected.
    ASSERT_EQ(testShell.messages.size(), 1u);
    EXPECT_NE(testShell.messages[0].find("MUSIC.MP3"), std::string::npos);
    playMusic(0);
    musicTick();
    EXPECT_GT(demoTime.load(), 3200.0f);
}

}  // namespace
