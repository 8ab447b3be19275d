// The real audio layer under SDL's dummy driver (no sound card needed), with MP3s encoded in the test:
// the position counts bytes of each stream's own decoded PCM. Amounts are checked on output the test mixes
// itself with the device stopped; the device's own thread is only waited for, since on a loaded machine it
// runs behind the wall clock. Its pace against real time is a benchmark's (bench/audio_bench.cpp).
#include "platform/audio.h"
#include "platform/audio_sdl.h"
#include "platform/mp3.h"

#include "media_fixtures.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

AudioStream playFromStart(const std::vector<uint8_t>& mp3)
{
    AudioStream stream = createAudioStream(mp3.data(), uint32_t(mp3.size()));
    startAudioOutput();
    playAudioStream(stream);
    return stream;
}

// That many seconds of the device's output, mixed by hand in blocks of the size the device asks for.
void mixSeconds(double seconds)
{
    int32_t rate = 0, channels = 0;
    audioOutputFormat(&rate, &channels);
    std::vector<uint8_t> block(size_t(1024) * channels * 2);
    for (int64_t frames = int64_t(seconds * rate); frames > 0; frames -= 1024)
        mixAudioOutput(block.data(), int(std::min<int64_t>(frames, 1024) * channels * 2));
}

// How many rounds the device's thread has gone, from the kernel's count of the times it slept: the dummy
// driver sleeps once a round for the time its block lasts, whether the device plays or is stopped. Only a
// wait for the device lock adds to the count, and nothing takes that lock while a test waits for rounds.
long deviceRounds()
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::ifstream(task.path() / "comm") >> name;
        if (name.rfind("SDLAudioP", 0) != 0)
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::atol(line.c_str() + line.find(':') + 1);
    }
    return -1;
}

// Whether the device's thread plays the stream past that position.
bool playsOn(AudioStream stream, uint32_t past)
{
    return waitUntil([&] { return audioStreamPosition(stream) > past; });
}

bool deviceGoesRound(int rounds)
{
    long start = deviceRounds();
    return start >= 0 && waitUntil([&] { return deviceRounds() >= start + rounds; });
}

class AudioOutput : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        openAudioOutput();
    }
};

TEST_F(AudioOutput, PositionCountsTheStreamsOwnBytesOfWhatTheDeviceTook)
{
    // The device runs at 44,100 Hz stereo; the others are converted for it but counted in their own bytes.
    struct Case {
        int rate, channels;
    } cases[] = {{44100, 2}, {22050, 1}, {48000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channel(s)");
        std::vector<uint8_t> mp3 = encodeMp3(c.rate, c.channels, 3.0);
        AudioStream stream = createAudioStream(mp3.data(), uint32_t(mp3.size()));
        ASSERT_NE(stream, 0u);
        EXPECT_EQ(audioStreamPosition(stream), 0u) << "a stream that has not started";
        mixSeconds(0.1);
        EXPECT_EQ(audioStreamPosition(stream), 0u) << "output was mixed, the stream is not playing yet";
        playAudioStream(stream);
        EXPECT_EQ(audioStreamPosition(stream), 0u) << "just started";
        mixSeconds(0.5);
        double expected = c.rate * c.channels * 2 * 0.5;
        EXPECT_NEAR(audioStreamPosition(stream), expected, c.channels * 2) << "half a second of the stream";

        uint32_t mixed = audioStreamPosition(stream);
        startAudioOutput();
        EXPECT_TRUE(playsOn(stream, mixed)) << "the device plays it on";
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
    ASSERT_TRUE(playsOn(stream, 0)) << "the device does not play";
    // Stopping takes the device lock, so no callback is under way once it returns.
    stopAudioOutput();
    uint32_t held = audioStreamPosition(stream);
    ASSERT_TRUE(deviceGoesRound(8)) << "the device's thread does not go round";
    EXPECT_EQ(audioStreamPosition(stream), held) << "the stopped device took more of the stream";
    startAudioOutput();
    EXPECT_TRUE(playsOn(stream, held)) << "starting does not resume";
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
    ASSERT_TRUE(playsOn(one, 44100 * 4 / 10));
    EXPECT_EQ(audioStreamPosition(two), 0u) << "a stream that is not playing";
    stopAudioOutput();
    freeAudioStream(one);
    EXPECT_EQ(audioStreamPosition(one), 0xFFFFFFFFu) << "a freed stream's query fails";
    playAudioStream(two);
    EXPECT_EQ(audioStreamPosition(two), 0u) << "the second stream counts from its own start";
    startAudioOutput();
    EXPECT_TRUE(playsOn(two, 0));
    stopAudioOutput();
    freeAudioStream(two);
}

TEST_F(AudioOutput, APositionStopsAtTheEndOfTheTrack)
{
    std::vector<uint8_t> mp3 = encodeMp3(44100, 2, 0.3), longer = encodeMp3(44100, 2, 3.0);
    Mp3Info info;
    ASSERT_TRUE(probeMp3(mp3.data(), mp3.size(), info));
    AudioStream stream = createAudioStream(mp3.data(), uint32_t(mp3.size()));
    // Played beside it, a longer track shows that the device goes on mixing after the short one's end.
    AudioStream beside = createAudioStream(longer.data(), uint32_t(longer.size()));
    startAudioOutput();
    playAudioStream(stream);
    playAudioStream(beside);
    ASSERT_TRUE(waitUntil([&] { return audioStreamPosition(stream) >= info.decodedBytes; }));
    EXPECT_EQ(audioStreamPosition(stream), info.decodedBytes) << "the whole track, and no more";
    ASSERT_TRUE(playsOn(beside, audioStreamPosition(beside) + 44100 * 4 / 5));
    EXPECT_EQ(audioStreamPosition(stream), info.decodedBytes) << "no looping";
    stopAudioOutput();
    playAudioStream(stream);
    EXPECT_EQ(audioStreamPosition(stream), 0u) << "playing again starts from the beginning";
    freeAudioStream(stream);
    freeAudioStream(beside);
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

// Without a usable driver the output falls back to a silent one that still plays the streams. The check
// runs in a child process of its own, so that the audio of the other cases is not open yet.
TEST(AudioFallback, AnUnusableDriverGivesASilentOutputThatPlays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            openAudioOutput();
            int32_t rate = 0;
            int32_t channels = 0;
            audioOutputFormat(&rate, &channels);
            std::vector<uint8_t> mp3 = encodeMp3(44100, 2, 2.0);
            AudioStream stream = playFromStart(mp3);
            std::exit(rate > 0 && playsOn(stream, 44100 * 4 / 10) ? 0 : 2);
        },
        testing::ExitedWithCode(0), "no audio output .*runs silently");
}

}  // namespace
