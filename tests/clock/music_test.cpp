// The music streams over the stand-in audio layer: where the tracks are played from, which stream each
// call works on, the position in clock units, and the lock that keeps the part switch apart from the tick.
#include "clock/music.h"

#include "assets/arena.h"
#include "clock/clock.h"
#include "test_audio.h"
#include "test_pack.h"
#include "test_shell.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Bytes that the stand-in takes for an MP3.
std::vector<uint8_t> fakeMp3(size_t size, uint8_t fill)
{
    // The size must be at least 3, because the tag bytes are written without a check. The rest
    // keeps the fill value, so a test can tell by a byte which track it is looking at.
    std::vector<uint8_t> bytes(size, fill);
    bytes[0] = 'I', bytes[1] = 'D', bytes[2] = '3';
    return bytes;
}

// Each test calls loadTracks itself with the sizes and contents it needs, so SetUp loads nothing
// and only clears what earlier tests recorded.
class Music : public testing::Test {
protected:
    void SetUp() override
    {
        resetTestAudio();
        resetTestShell();
    }
    void loadTracks(std::vector<uint8_t> first, std::vector<uint8_t> second)
    {
        // The pack has to be in place before loadMusic, which looks its entries up by name.
        useTestPack({{"MUSIC.MP3", first}, {"MUSIC1.MP3", second}});
        initMusic();
        loadMusic();
    }
};

TEST_F(Music, TheFirstTrackPlaysFromScratchBufferTheSecondFromItsOwnArenaBlock)
{
    // The second track fills its buffer to the last byte. One byte more is refused, as
    // TracksLargerThanTheirBuffersAreRefusedByName shows.
    loadTracks(fakeMp3(5000, 1), fakeMp3(secondTrackCapacity, 2));
    EXPECT_EQ(testAudio.calls, (std::vector<std::string>{"open", "create 1", "create 2"}));
    EXPECT_EQ(testAudio.streams[0].bytes, scratchBuffer);
    EXPECT_EQ(testAudio.streams[0].size, 5000u);
    EXPECT_EQ(testAudio.streams[1].size, uint32_t(secondTrackCapacity)) << "a track of exactly the buffer's size";
    // The fill value 2 in the last byte shows that the whole second track arrived and not the
    // first one's data.
    EXPECT_EQ(testAudio.streams[1].bytes[secondTrackCapacity - 1], 2);
    // The arena has lost exactly one second-track buffer, so the first track took nothing from it.
    EXPECT_EQ(testArenaSize - arenaFree(), secondTrackCapacity);
    EXPECT_FALSE(testAudio.streams[0].playing || testAudio.streams[1].playing) << "nothing plays before playMusic";
    EXPECT_TRUE(testShell.messages.empty());
}

TEST_F(Music, PlayStopAndPlayAgainWorkOnTheChosenStream)
{
    loadTracks(fakeMp3(100, 1), fakeMp3(100, 2));
    testAudio.calls.clear();
    playMusic(0);
    // 3530 bytes make one clock unit, so 3530 * 900 bytes must read as 900.
    testAudio.streams[0].position = 3530 * 900;
    EXPECT_FLOAT_EQ(musicPosition(), 900.0f);
    stopMusic();
    playMusic(1);
    // Stopping also frees the stream, so the first track cannot be resumed without loading it
    // again. The position that follows is read from stream 2, which still stands at 0.
    EXPECT_EQ(testAudio.calls, (std::vector<std::string>{"start", "play 1", "stop", "free 1", "start", "play 2"}));
    EXPECT_FLOAT_EQ(musicPosition(), 0.0f) << "the second track counts from its own start";
    // Index 0 alone selects the first track; these values all select the second. Just the last
    // call is compared, which leaves open what a repeated playMusic does before it plays.
    for (int32_t index : {2, -1, 0x7FFFFFFF}) {
        testAudio.calls.clear();
        playMusic(index);
        EXPECT_EQ(testAudio.calls.back(), "play 2") << "index " << index;
    }
}

TEST_F(Music, PositionsAreBytesOver3530InDoublePrecision)
{
    loadTracks(fakeMp3(100, 1), fakeMp3(100, 2));
    playMusic(0);
    struct Case {
        uint32_t bytes;
        float units;
    } cases[] = {
        {0, 0.0f},
        {3529, float(3529 / 3530.0)},
        {3530, 1.0f},
        {176400 * 18, float(176400.0 * 18 / 3530.0)},  // 18 s of 44,100 Hz stereo: about 899.5
        {0x80000000u, float(2147483648.0 / 3530.0)},    // taken as unsigned
        {0xFFFFFFFFu, float(4294967295.0 / 3530.0)},
    };
    // The comparison is exact: the quotient must be formed in double and rounded to float once, at
    // the end.
    for (const Case& c : cases) {
        testAudio.streams[0].position = c.bytes;
        EXPECT_EQ(musicPosition(), c.units) << c.bytes << " bytes";
    }
    // The last case's position is still set: 4294967295 / 3530 is about 1216704.6. Read as a
    // signed number, the same bits would be -1 and give a value just below 0.
    EXPECT_NEAR(musicPosition(), 1216704.0f, 1.0f);
}

TEST_F(Music, ATrackThatIsNotAnMp3IsNamedAndItsPartRunsOut)
{
    loadTracks(std::vector<uint8_t>(4000, 'x'), fakeMp3(100, 2));
    ASSERT_EQ(testShell.messages.size(), 1u);
    EXPECT_NE(testShell.messages[0].find("MUSIC.MP3"), std::string::npos) << testShell.messages[0];
    // Playing a refused track must be harmless. The tick after it then ends the part instead of
    // leaving demoTime standing still.
    playMusic(0);
    musicTick();
    EXPECT_GT(demoTime.load(), 3200.0f) << "a failed query puts demoTime past both parts";
}

TEST_F(Music, TracksLargerThanTheirBuffersAreRefusedByName)
{
    // Each track is one byte over its limit.
    loadTracks(fakeMp3(scratchBufferSize + 1, 1), fakeMp3(secondTrackCapacity + 1, 2));
    EXPECT_EQ(testAudio.calls, (std::vector<std::string>{"open", "create 0", "create 0"}));
    std::string all;
    for (const std::string& message : testShell.messages)
        all += message + "\n";
    // "MUSIC.MP3" is not contained in "MUSIC1.MP3", so the two searches cannot both be met by a
    // message about the second track alone.
    EXPECT_NE(all.find("MUSIC.MP3"), std::string::npos) << all;
    EXPECT_NE(all.find("MUSIC1.MP3"), std::string::npos) << all;
}

// The first track plays from scratchBuffer, so an extraction into it would change what the audio reads.
TEST_F(Music, NothingIsExtractedIntoScratchBufferWhileTheFirstTrackPlaysFromIt)
{
    const std::vector<uint8_t> first = fakeMp3(5000, 1);
    useTestPack({{"MUSIC.MP3", first}, {"MUSIC1.MP3", fakeMp3(100, 2)}, {"LATE.BIN", std::vector<uint8_t>(300, 9)}});
    initMusic();
    loadMusic();
    playMusic(0);
    // A refusal returns 0 bytes, adds one message and leaves the buffer as it was.
    EXPECT_EQ(extractToScratch("LATE.BIN"), 0u);
    ASSERT_EQ(testShell.messages.size(), 1u);
    EXPECT_EQ(testShell.messages[0], "afterglow: the entry 'LATE.BIN' is not extracted: MUSIC.MP3 plays from the "
                                     "buffer it would go to");
    EXPECT_TRUE(std::equal(first.begin(), first.end(), scratchBuffer)) << "the playing track was overwritten";

    stopMusic();  // as the part switch stops it
    // Once the stream is stopped and freed the buffer may be written again, so the same entry now
    // yields its 300 bytes and no further message.
    EXPECT_EQ(extractToScratch("LATE.BIN"), 300u);
    EXPECT_EQ(testShell.messages.size(), 1u);
}

TEST_F(Music, TheTickStoresThePositionAndWaitsWhileTheLockIsHeld)
{
    loadTracks(fakeMp3(100, 1), fakeMp3(100, 2));
    playMusic(0);
    testAudio.streams[0].position = 3530 * 40;
    musicTick();
    EXPECT_EQ(demoTime.load(), 40.0f);

    // Both values are written by the clock thread and read by this one, hence atomic. clockThread
    // stays 0 until the thread has stored its id, and the wait below does not ask about a thread
    // before that.
    std::atomic<bool> ticked{false};
    std::atomic<pid_t> clockThread{0};
    // Declared outside the locked block so that the join can come after the lock is released.
    // Joining inside would deadlock, since the tick is waiting for that lock.
    std::thread clock;
    {
        std::lock_guard<std::mutex> hold(musicLock);  // as the part switch holds it
        clock = std::thread([&] {
            clockThread = threadId();
            musicTick();
            ticked = true;
        });
        // Until the tick has either run past the lock or stopped at it.
        EXPECT_TRUE(waitUntil([&] { return ticked || (clockThread && threadWaitsOn(clockThread, &musicLock)); }));
        EXPECT_FALSE(ticked) << "the tick ran while the lock was held";
        // The whole switch happens under the lock, so the waiting tick finds stream 2 at position
        // 0. Had it read stream 1 before the switch and stored afterwards, demoTime would end at
        // 40.
        stopMusic();
        playMusic(1);
        demoTime = 0.0f;
    }
    clock.join();
    EXPECT_TRUE(ticked);
    EXPECT_EQ(demoTime.load(), 0.0f) << "the tick after the switch reads the second track";
}

}  // namespace
