/*
 * Assigns six recording functions to the game's sound entries. A call through an entry appends its
 * name, numbers and copied load bytes to the global soundCalls and returns a fixed or counted
 * result. Tests then read the list whole or filter it by entry name. The list and both load
 * counters are global, so installSoundRecorder has to run before the code under test and again
 * wherever a fresh count is expected.
 */
#include "sound_recorder.h"

#include "game/library.h"

std::vector<SoundCall> soundCalls;

static uint32_t samplesLoaded = 0, songsLoaded = 0;

static std::vector<uint8_t> bytesOf(const void* data, uint32_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // A null pointer gives an empty vector whatever the length, so a load of null with length 10
    // records 10 in args beside no bytes.
    return data ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>{};
}

extern "C" {

static float recordVersion()
{
    soundCalls.push_back({"version", {}, {}});
    return 3.3f;
}

static int32_t recordInit(int32_t frequency, int32_t channels, int32_t flags)
{
    soundCalls.push_back({"init", {frequency, channels, flags}, {}});
    return 1;
}

static int32_t recordPlaySample(int32_t channel, uint32_t sample)
{
    soundCalls.push_back({"playSample", {channel, sample}, {}});
    return 0;
}

static uint32_t recordLoadSample(int32_t slot, const void* data, uint32_t mode, uint32_t length)
{
    soundCalls.push_back({"loadSample", {slot, mode, length}, bytesOf(data, length)});
    return 101 + samplesLoaded++;
}

static uint32_t recordLoadSong(const void* data, uint32_t length)
{
    soundCalls.push_back({"loadSong", {length}, bytesOf(data, length)});
    return 201 + songsLoaded++;
}

static int32_t recordPlaySong(uint32_t song)
{
    soundCalls.push_back({"playSong", {song}, {}});
    return 1;
}

}  // extern "C"

void installSoundRecorder()
{
    soundCalls.clear();
    samplesLoaded = songsLoaded = 0;
    versionEntry = recordVersion;
    initEntry = recordInit;
    playSampleEntry = recordPlaySample;
    loadSampleEntry = recordLoadSample;
    loadSongEntry = recordLoadSong;
    playSongEntry = recordPlaySong;
}

std::vector<SoundCall> soundCallsOf(const std::string& entry)
{
    std::vector<SoundCall> found;
    for (const SoundCall& call : soundCalls)
        if (call.entry == entry)
            found.push_back(call);
    return found;
}
