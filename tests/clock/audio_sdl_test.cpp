// The real audio layer under SDL's dummy driver (no sound card needed), with MP3s encoded in the test:
// the position counts bytes of each stream's own decoded PCM, at real-time speed.
#include "clock/audio.h"
#include "clock/audio_sdl.h"
#include "clock/mp3.h"

#include "media_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// How fast the position grows while the stream plays, in bytes per second of wall time.
double measuredRate(AudioStream stream, double seconds)
{
    uint32_t first = audioStreamPosition(stream);
    Clock::time_point start = Clock::now();
    sleepSeconds(seconds);
    uint32_t last = audioStreamPosition(stream);
    return (last - first) / std::chrono::duration<double>(Clock::now() - start).count();
}

AudioStream playFromStart(const std::vector<uint8_t>& mp3)
{
    AudioStream stream = createAudioStream(mp3.data(), uint32_t(mp3.size()));
    startAudioOutput();
    playAudioStream(stream);
    return stream;
}

class AudioOutput : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        openAudioOutput();
    }
};

TEST_F(AudioOutput, PositionStartsAtZeroAndGrowsAtTheStreamsOwnByteRate)
{
    // The device runs at 44,100 Hz stereo; the others are converted for it but counted in their own bytes.
    struct Case {
        int rate, channels;
    } cases[] = {{44100, 2}, {22050, 1}, {48000, 2}};
    for (const Case& c : cases) {
        std::vector<uint8_t> mp3 = encodeMp3(c.rate, c.channels, 3.0);
        AudioStream stream = createAudioStream(mp3.data(), uint32_t(mp3.size()));
        ASSERT_NE(stream, 0u) << c.rate << " Hz";
        EXPECT_EQ(audioStreamPosition(stream), 0u) << "a stream that has not started";
        startAudioOutput();
        sleepSeconds(0.1);
        EXPECT_EQ(audioStreamPosition(stream), 0u) << "output runs, the stream is not playing yet";
        playAudioStream(stream);
        EXPECT_LT(audioStreamPosition(stream), uint32_t(c.rate * c.channels * 2 / 10)) << "just started";
        sleepSeconds(0.15);  // past the device's first buffers
        double expected = c.rate * c.channels * 2;
        EXPECT_NEAR(measuredRate(stream, 0.5), expected, expected * 0.25) << c.rate << " Hz, " << c.channels;
        stopAudioOutput();
        freeAudioStream(stream);
    }
}

// With the device stopped, the test mixes the blocks itself: the block is the sum of every playing stream,
// over more bytes than the mixer takes in one pass.
TEST_F(AudioOutput, StreamsPlayingTogetherMixToTheSumOfEachAlone)
{
    std::vector<uint8_t> mp3 = encodeMp3(44100, 2, 1.0);
    auto mix = [&](int streams) {
        std::vector<AudioStream> playing;
        for (int i = 0; i < streams; ++i) {
            playing.push_back(createAudioStream(mp3.data(), uint32_t(mp3.size())));
            playAudioStream(playing.back());
        }
        std::vector<int16_t> block(20000);
        mixAudioOutput(reinterpret_cast<uint8_t*>(block.data()), int(block.size() * 2));
        for (AudioStream stream : playing)
            freeAudioStream(stream);
        return block;
    };
    std::vector<int16_t> alone = mix(1), together = mix(3);
    size_t sounding = 0;
    for (size_t i = 0; i < alone.size(); ++i) {
        ASSERT_EQ(together[i], 3 * alone[i]) << "sample " << i;
        sounding += alone[i] != 0;
    }
    EXPECT_GT(sounding, alone.size() / 2);
}

TEST_F(AudioOutput, StoppedOutputHoldsThePositionAndStartingResumesIt)
{
    std::vector<uint8_t> mp3 = encodeMp3(44100, 2, 3.0);
    AudioStream stream = playFromStart(mp3);
    sleepSeconds(0.3);
    stopAudioOutput();
    sleepSeconds(0.05);  // a callback under way when the output stopped
    uint32_t held = audioStreamPosition(stream);
    EXPECT_GT(held, 0u);
    sleepSeconds(0.3);
    EXPECT_EQ(audioStreamPosition(stream), held);
    startAudioOutput();
    sleepSeconds(0.3);
    EXPECT_GT(audioStreamPosition(stream), held);
    stopAudioOutput();
    freeAudioStream(stream);
}

TEST_F(AudioOutput, ASecondStreamCountsFromZeroAfterTheFirstIsFreed)
{
    std::vector<uint8_t> first = encodeMp3(44100, 2, 3.0), second = encodeMp3(44100, 2, 3.0);
    AudioStream one = createAudioStream(first.data(), uint32_t(first.size()));
    AudioStream two = createAudioStream(second.data(), uint32_t(second.size()));
    ASSERT_NE(one, two);
    startAudioOutput();
    playAudioStream(one);
    sleepSeconds(0.4);
    EXPECT_GT(audioStreamPosition(one), 44100u * 4 / 10);
    EXPECT_EQ(audioStreamPosition(two), 0u);
    stopAudioOutput();
    freeAudioStream(one);
    EXPECT_EQ(audioStreamPosition(one), 0xFFFFFFFFu) << "a freed stream's query fails";
    startAudioOutput();
    playAudioStream(two);
    EXPECT_LT(audioStreamPosition(two), 44100u * 4 / 10);
    sleepSeconds(0.3);
    EXPECT_GT(audioStreamPosition(two), 0u);
    stopAudioOutput();
    freeAudioStream(two);
}

TEST_F(AudioOutput, APositionStopsAtTheEndOfTheTrack)
{
    std::vector<uint8_t> mp3 = encodeMp3(44100, 2, 0.3);
    Mp3Info info;
    ASSERT_TRUE(probeMp3(mp3.data(), mp3.size(), info));
    AudioStream stream = playFromStart(mp3);
    sleepSeconds(0.8);
    EXPECT_EQ(audioStreamPosition(stream), info.decodedBytes) << "the whole track, and no more";
    sleepSeconds(0.2);
    EXPECT_EQ(audioStreamPosition(stream), info.decodedBytes) << "no looping";
    playAudioStream(stream);
    EXPECT_LT(audioStreamPosition(stream), info.decodedBytes) << "playing again starts from the beginning";
    stopAudioOutput();
    freeAudioStream(stream);
}

TEST_F(AudioOutput, BytesThatAreNotMp3MakeNoStream)
{
    std::string text = "not an mp3";
    EXPECT_EQ(createAudioStream(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())), 0u);
    EXPECT_EQ(createAudioStream(nullptr, 0), 0u);
    EXPECT_EQ(audioStreamPosition(0), 0xFFFFFFFFu);
    playAudioStream(0);  // harmless, as are the other calls on no stream
    freeAudioStream(0);
}

// Without a usable driver the output falls back to a silent one that still runs in real time. The
// check runs in a child process of its own, so that the audio of the other cases is not open yet.
TEST(AudioFallback, AnUnusableDriverGivesASilentRealTimeOutput)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            openAudioOutput();
            std::vector<uint8_t> mp3 = encodeMp3(44100, 2, 2.0);
            AudioStream stream = playFromStart(mp3);
            sleepSeconds(0.15);
            double rate = measuredRate(stream, 0.5);
            std::exit(rate > 176400 * 0.75 && rate < 176400 * 1.25 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "no audio output .*runs silently");
}

}  // namespace
