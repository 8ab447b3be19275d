// The music streams on the real audio layer under SDL's dummy driver, with tracks encoded in the test:
// demoTime follows the playing track, from 0, and from 0 again on the second track. The device's thread is
// only waited for; its pace against real time is a benchmark's (bench/audio_bench.cpp).
#include "clock/music.h"

#include "clock/clock.h"
#include "media_fixtures.h"
#include "platform/mp3.h"
#include "test_pack.h"
#include "test_shell.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class MusicOnTheDummyDriver : public testing::Test {
protected:
    void SetUp() override
    {
        // SDL reads this variable when its audio starts, so it has to be set before initMusic.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        resetTestShell();
    }
};

float tickedTime()
{
    musicTick();
    return demoTime.load();
}

TEST_F(MusicOnTheDummyDriver, EachTrackDrivesDemoTimeFromItsOwnStart)
{
    // The second track is shorter than the first has played at the switch: a tick that still read the
    // first, or a second track counted on from the first's bytes, would show above the second's length,
    // however far the device got while the test was held up.
    std::vector<uint8_t> second = encodeMp3(44100, 2, 0.3);
    Mp3Info info;
    ASSERT_TRUE(probeMp3(second.data(), second.size(), info));
    const float secondLength = static_cast<float>(info.decodedBytes / bytesPerClockUnit);
    useTestPack({{"MUSIC.MP3", encodeMp3(44100, 2, 3.0)}, {"MUSIC1.MP3", second}});
    initMusic();
    loadMusic();
    EXPECT_TRUE(testShell.messages.empty());
    playMusic(0);
    ASSERT_TRUE(waitUntil([&] { return tickedTime() > 2 * secondLength; }))
        << "the first track does not drive demoTime";

    {
        std::lock_guard<std::mutex> hold(musicLock);
        stopMusic();
        playMusic(1);
        demoTime = 0.0f;
    }
    EXPECT_LE(tickedTime(), secondLength) << "the second track counts from its start";
    EXPECT_TRUE(waitUntil([&] { return tickedTime() >= secondLength; })) << "the second track does not drive demoTime";
    EXPECT_EQ(tickedTime(), secondLength) << "demoTime stops at the end of the track";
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
