// The sound library afterglow-sfx.so as the game finds and calls it, on SDL's dummy audio driver. What the
// library keeps and plays is read back from SDL2_mixer, which the test shares with it.
#include "game/game.h"
#include "game/library.h"
#include "sound_files.h"
#include "tiny_soundfont.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Finds the library through the probe, in the folder where the build leaves it, and opens the output.
bool useLibrary()
{
    static bool ready = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        descrambleLibraryNames();
        return probeOptionalLibraryIn(AFTERGLOW_SFX_DIR) != nullptr && initEntry(44100, 64, 1) == 1;
    }();
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    return ready;
}

// The middle of a playing chunk's samples, as 16-bit stereo: the value every one of them holds, or -1 when
// they differ.
int32_t steadyValue(const Mix_Chunk* chunk)
{
    const int16_t* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
    uint32_t count = chunk->alen / 2;
    for (uint32_t i = count / 3; i < 2 * count / 3; ++i)
        if (samples[i] != samples[count / 3])
            return -1;
    return samples[count / 3];
}

TEST(SfxLibrary, PassesTheProbeAndReportsItsVersionAsAFloat)
{
    ASSERT_TRUE(useLibrary());
    EXPECT_NE(optionalLibrary, nullptr);
    EXPECT_EQ(versionEntry(), 3.3f);
    EXPECT_GE(Mix_AllocateChannels(-1), 64) << "the game asks for 64 mixing channels";
}

TEST(SfxLibrary, EachSampleIsCopiedBeforeItsLoadReturns)
{
    ASSERT_TRUE(useLibrary());
    // One buffer for every load, as the game's scratch buffer is.
    Bytes buffer = constantWav(1000, 4410);
    uint32_t first = loadSample(buffer);
    Bytes second = constantWav(-2000, 4410);
    std::copy(second.begin(), second.end(), buffer.begin());
    uint32_t other = loadSample(buffer);
    std::fill(buffer.begin(), buffer.end(), 0xEE);

    ASSERT_NE(first, 0u);
    ASSERT_NE(other, 0u);
    ASSERT_NE(first, other);
    int32_t a = playSampleEntry(-1, first);
    int32_t b = playSampleEntry(-1, other);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(steadyValue(Mix_GetChunk(a)), 1000);
    EXPECT_EQ(steadyValue(Mix_GetChunk(b)), -2000);
}

TEST(SfxLibrary, SamplesStartAtOnceTogetherWithTheTune)
{
    ASSERT_TRUE(useLibrary());
    Bytes song = chordMidi({60, 64, 67}, 0, 192);
    uint32_t tune = loadSongEntry(song.data(), uint32_t(song.size()));
    std::fill(song.begin(), song.end(), 0);  // the library keeps its own copy
    ASSERT_NE(tune, 0u);
    ASSERT_EQ(playSongEntry(tune), 1);

    uint32_t sample = loadSample(constantWav(500, 44100));
    int32_t a = playSampleEntry(-1, sample);
    int32_t b = playSampleEntry(-1, sample);
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    EXPECT_NE(a, b) << "a second start of a playing sample takes another channel";
    EXPECT_EQ(Mix_Playing(-1), 2);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

struct BadFile {
    const char* what;
    Bytes bytes;
};

Bytes truncated(Bytes file, size_t size)
{
    file.resize(size);
    return file;
}

// The data chunk's size field says how much memory decoding takes, whatever the file holds.
Bytes claimingData(Bytes wav, uint32_t size)
{
    for (int i = 0; i < 4; ++i)
        wav[40 + i] = uint8_t(size >> (8 * i));
    return wav;
}

// The format chunk (bytes 12 to 35 of a plain WAV) moved behind the data chunk.
Bytes dataFirst(const Bytes& wav)
{
    Bytes moved(wav.begin(), wav.begin() + 12);
    moved.insert(moved.end(), wav.begin() + 36, wav.end());
    moved.insert(moved.end(), wav.begin() + 12, wav.begin() + 36);
    return moved;
}

TEST(SfxLibrary, RefusesWhatIsNotAWavQuietly)
{
    ASSERT_TRUE(useLibrary());
    const BadFile cases[] = {
        {"nothing", {}},
        {"a RIFF tag alone", {'R', 'I', 'F', 'F'}},
        {"a WAV cut inside its format chunk", truncated(constantWav(1, 100), 30)},
        {"a WAV cut inside its samples", truncated(constantWav(1, 100), 60)},
        {"a WAV whose data chunk claims 2 GiB", claimingData(constantWav(1, 100), 0x80000000u)},
        {"a WAV with its data before its format", dataFirst(constantWav(1, 100))},
        {"a WAV without a single sample, which SDL2_mixer would not play", constantWav(1, 0)},
        {"a MIDI file", chordMidi({60}, 0, 10)},
        {"noise", Bytes(4000, 0x5A)},
        {"an Ogg page", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const BadFile& c : cases)
        EXPECT_EQ(loadSample(c.bytes), 0u) << c.what;
    EXPECT_EQ(loadSampleEntry(-1, nullptr, 0x8000, 100), 0u) << "no data";
}

TEST(SfxLibrary, RefusesWhatIsNotAStandardMidiFileQuietly)
{
    ASSERT_TRUE(useLibrary());
    Bytes longTrack = chordMidi({60}, 0, 10);
    longTrack[21] = 0x7F;  // the track chunk claims more bytes than follow
    Bytes noTracks = chordMidi({60}, 0, 10);
    noTracks[11] = 0;
    // The track chunk ends inside the last event: a note-off without its velocity.
    Bytes cutEvent = chordMidi({60}, 0, 10);
    cutEvent.resize(cutEvent.size() - 5);
    cutEvent[21] = uint8_t(cutEvent[21] - 5);
    const BadFile cases[] = {
        {"nothing", {}},
        {"a header tag alone", {'M', 'T', 'h', 'd'}},
        {"a header without its track", truncated(chordMidi({60}, 0, 10), 14)},
        {"a track longer than the file", longTrack},
        {"a header that names no track", noTracks},
        {"an event cut off by the end of its track", cutEvent},
        {"a tune of no length, which would loop on the spot", chordMidi({60, 64}, 0, 0)},
        {"a WAV", constantWav(1, 100)},
        {"noise", Bytes(4000, 0x5A)},
    };
    for (const BadFile& c : cases)
        EXPECT_EQ(loadSongEntry(c.bytes.data(), uint32_t(c.bytes.size())), 0u) << c.what;
    EXPECT_EQ(loadSongEntry(nullptr, 100), 0u) << "no data";
}

TEST(SfxLibrary, UnknownHandlesPlayNothing)
{
    ASSERT_TRUE(useLibrary());
    uint32_t sample = loadSample(constantWav(500, 44100));
    ASSERT_NE(sample, 0u);
    struct Call {
        int32_t channel;
        uint32_t sample;
    };
    for (Call c : {Call{-1, 0}, Call{-1, 999}, Call{-1, 0xFFFFFFFF}, Call{-2, sample}, Call{64, sample}})
        EXPECT_EQ(playSampleEntry(c.channel, c.sample), -1) << "channel " << c.channel << ", sample " << c.sample;
    EXPECT_EQ(Mix_Playing(-1), 0);
    for (uint32_t song : {0u, 999u, 0xFFFFFFFFu})
        EXPECT_EQ(playSongEntry(song), 0) << "song " << song;
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

// Run in a process of its own, where the output is not open yet.
bool refusesEverythingBeforeInit()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    descrambleLibraryNames();
    if (!probeOptionalLibraryIn(AFTERGLOW_SFX_DIR))
        return false;
    Bytes wav = constantWav(1, 100), song = chordMidi({60}, 0, 10);
    return loadSample(wav) == 0 && loadSongEntry(song.data(), uint32_t(song.size())) == 0 &&
           playSampleEntry(-1, 1) == -1 && playSongEntry(1) == 0 && initEntry(0, 64, 1) == 0 &&
           initEntry(44100, 0, 1) == 0;
}

TEST(SfxLibraryDeathTest, RefusesEverythingUntilItsOutputIsOpen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(refusesEverythingBeforeInit() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// $SDL_SOUNDFONTS, read when the output opens, names the soundfont the tune is synthesised with.
bool takesTheSoundFontNamed()
{
    std::string font = writeTinySoundFont();
    setenv("SDL_SOUNDFONTS", font.c_str(), 1);
    if (font.empty() || !useLibrary())
        return false;
    const char* chosen = Mix_GetSoundFonts();
    Bytes song = chordMidi({60, 64, 67}, 0, 192);
    return chosen && font == chosen && loadSongEntry(song.data(), uint32_t(song.size())) != 0;
}

TEST(SfxLibraryDeathTest, TakesTheSoundFontThatSdlSoundFontsNames)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(takesTheSoundFontNamed() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
