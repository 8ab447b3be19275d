// What afterglow-sfx.so sends to the sound card, captured with SDL's disk driver, which writes the mixed
// output (16-bit stereo at 44100 Hz) to a file at the pace of a real device. The tests wait for the amount
// of output they read, and measure every delay in samples of it, so a loaded machine only makes them take
// longer.
#include "game/game.h"
#include "game/library.h"
#include "sound_files.h"
#include "waiting.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One file per process: ctest runs the cases side by side.
const std::string outputFile = testing::TempDir() + "afterglow-sfx-output-" + std::to_string(getpid()) + ".raw";

void removeOutput()
{
    std::remove(outputFile.c_str());
}

bool openOutput()
{
    static bool ready = [] {
        std::atexit(removeOutput);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", outputFile.c_str(), 1);
        descrambleLibraryNames();
        return probeOptionalLibraryIn(AFTERGLOW_SFX_DIR) != nullptr && initEntry(44100, 64, 1) == 1;
    }();
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    return ready;
}


constexpr long bytesPerSecond = 44100 * 4;

long capturedBytes()
{
    FILE* file = std::fopen(outputFile.c_str(), "rb");
    if (!file)
        return 0;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// Waits until the device has written that many seconds of output after the mark.
bool capturedFor(long mark, double seconds)
{
    return waitUntil([&] { return capturedBytes() >= mark + long(seconds * bytesPerSecond); });
}

// The left channel of what was written since the mark (a byte count of capturedBytes).
std::vector<int16_t> capturedSince(long mark)
{
    std::vector<int16_t> left;
    FILE* file = std::fopen(outputFile.c_str(), "rb");
    if (!file)
        return left;
    std::fseek(file, mark - mark % 4, SEEK_SET);
    int16_t frame[2];
    while (std::fread(frame, sizeof frame, 1, file) == 1)
        left.push_back(frame[0]);
    std::fclose(file);
    return left;
}

size_t firstIndexOf(const std::vector<int16_t>& samples, int16_t value)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] == value)
            return i;
    return samples.size();
}

TEST(SfxOutput, SamplesSoundAtOnceAndAddUp)
{
    ASSERT_TRUE(openOutput());
    uint32_t low = loadSample(constantWav(3000, 441000));  // ten seconds: still sounding when the second starts
    uint32_t high = loadSample(constantWav(4000, 44100));
    ASSERT_NE(low, 0u);
    ASSERT_NE(high, 0u);
    // Each mark is taken once the sample has started, so what the device wrote after it was all mixed
    // after the start, but for the blocks already on their way to the file.
    ASSERT_GE(playSampleEntry(-1, low), 0);
    long mark = capturedBytes();
    ASSERT_TRUE(capturedFor(mark, 0.2));
    ASSERT_GE(playSampleEntry(-1, high), 0);
    long secondMark = capturedBytes();
    ASSERT_TRUE(capturedFor(secondMark, 0.3));
    std::vector<int16_t> heard = capturedSince(mark), heardLater = capturedSince(secondMark);

    // Every channel mixes at the library's sample volume.
    int volume = Mix_Volume(0, -1);
    int16_t lowHeard = int16_t(3000 * volume / MIX_MAX_VOLUME), highHeard = int16_t(4000 * volume / MIX_MAX_VOLUME);
    size_t alone = firstIndexOf(heard, lowHeard), together = firstIndexOf(heardLater, int16_t(lowHeard + highHeard));
    EXPECT_LT(alone, 44100 / 10u) << "the first sample is heard within a tenth of a second";
    EXPECT_LT(together, 44100 / 10u) << "the second sample adds to the first, which goes on playing";
}

TEST(SfxOutput, TwoLoudSamplesOverTheTuneStayBelowFullScale)
{
    ASSERT_TRUE(openOutput());
    // A shot and a death sound recorded near full scale start together, as on every hit.
    uint32_t shot = loadSample(constantWav(26000, 22050));
    uint32_t death = loadSample(constantWav(26000, 22050));
    Bytes song = chordMidi({48, 55, 60, 64}, 19, 384);
    uint32_t tune = loadSongEntry(song.data(), uint32_t(song.size()));
    ASSERT_NE(tune, 0u);
    ASSERT_EQ(playSongEntry(tune), 1);
    ASSERT_TRUE(capturedFor(capturedBytes(), 0.3)) << "the tune under way";
    ASSERT_GE(playSampleEntry(-1, shot), 0);
    ASSERT_GE(playSampleEntry(-1, death), 0);
    long mark = capturedBytes();
    ASSERT_TRUE(capturedFor(mark, 0.4));
    std::vector<int16_t> heard = capturedSince(mark);
    int peak = 0;
    for (int16_t s : heard)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 10000) << "the samples are heard";
    EXPECT_LT(peak, 32767) << "the mix clips";
}

TEST(SfxOutput, TheTuneLoopsOnItsOwnAndStaysClearOfClipping)
{
    ASSERT_TRUE(openOutput());
    // A fortissimo organ chord for a quarter of a second, then half a second of silence, again and again.
    Bytes song = chordMidi({48, 55, 60, 64}, 19, 48, 96);
    uint32_t tune = loadSongEntry(song.data(), uint32_t(song.size()));
    ASSERT_NE(tune, 0u) << "no General MIDI soundfont found";
    ASSERT_EQ(playSongEntry(tune), 1);
    long mark = capturedBytes();
    ASSERT_TRUE(capturedFor(mark, 2.5));
    std::vector<int16_t> heard = capturedSince(mark);
    Mix_HaltMusic();

    int peak = 0;
    for (int16_t s : heard)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 1000) << "the tune is heard";
    EXPECT_LT(peak, 16384) << "the tune leaves half the range for the samples";

    // Onsets: 50 ms windows that turn loud after a quiet one. Each pass of the tune brings one.
    const size_t window = 2205;
    int onsets = 0;
    bool wasQuiet = true;
    for (size_t at = 0; at + window <= heard.size(); at += window) {
        double energy = 0;
        for (size_t i = at; i < at + window; ++i)
            energy += double(heard[i]) * heard[i];
        double rms = std::sqrt(energy / window);
        if (wasQuiet && rms > 500)
            ++onsets;
        if (rms > 500)
            wasQuiet = false;
        else if (rms < 100)
            wasQuiet = true;
    }
    EXPECT_GE(onsets, 3) << "the chord comes back on every pass";
}

}  // namespace
