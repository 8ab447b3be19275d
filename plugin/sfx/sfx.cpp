// afterglow-sfx.so: the optional sound library whose presence beside afterglow turns the demo into the
// game. Samples (WAV) and one looping tune (Standard MIDI File, synthesised by FluidSynth) play through
// SDL2_mixer. Every entry takes its data from memory and copies what it keeps before it returns, because
// the caller reuses its buffer at once. Bad handles and bad data are refused without a sound.
#include "game/sfx_entries.h"
#include "midi_check.h"
#include "wav_check.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

#define SFX_EXPORT extern "C" __attribute__((visibility("default")))

SFX_EXPORT float afterglowSfxVersion();
SFX_EXPORT int32_t afterglowSfxInit(int32_t frequency, int32_t channels, int32_t flags);
SFX_EXPORT int32_t afterglowSfxPlaySample(int32_t channel, uint32_t sample);
SFX_EXPORT uint32_t afterglowSfxLoadSample(int32_t slot, const void* data, uint32_t mode, uint32_t length);
SFX_EXPORT uint32_t afterglowSfxLoadSong(const void* data, uint32_t length);
SFX_EXPORT int32_t afterglowSfxPlaySong(uint32_t song);

static_assert(std::is_same_v<decltype(&afterglowSfxVersion), SfxVersionEntry>);
static_assert(std::is_same_v<decltype(&afterglowSfxInit), SfxInitEntry>);
static_assert(std::is_same_v<decltype(&afterglowSfxPlaySample), SfxPlaySampleEntry>);
static_assert(std::is_same_v<decltype(&afterglowSfxLoadSample), SfxLoadSampleEntry>);
static_assert(std::is_same_v<decltype(&afterglowSfxLoadSong), SfxLoadSongEntry>);
static_assert(std::is_same_v<decltype(&afterglowSfxPlaySong), SfxPlaySongEntry>);

constexpr int sampleCapacity = 256;
constexpr int songCapacity = 16;
constexpr int maxMixingChannels = 256;
// FluidSynth's gain follows the music volume, up to 1.2 at full volume, where a General MIDI tune clips.
// At a quarter a fortissimo four-note chord of piano, guitar or organ peaks below a third of full scale,
// which leaves room for the samples mixed on top.
constexpr int musicVolume = MIX_MAX_VOLUME / 4;
// Samples are mixed by plain addition, and the game starts a shot and a death sound together, over entry
// sounds that may still be playing: at three eighths of their level, sounds recorded near full scale add up
// with the tune without clipping.
constexpr int sampleVolume = MIX_MAX_VOLUME * 3 / 8;

// Where Debian and other distributions put a General MIDI soundfont; SDL2_mixer itself looks only for
// FluidR3_GM.sf2.
static const char* const soundFontPlaces[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/soundfonts/default.sf2",
    "/usr/share/soundfonts/FluidR3_GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
};

struct Song {
    Mix_Music* music;
    void* bytes;   // the library's own copy of the file, which the music reads while it plays
};

static bool audioOpen = false;
static Mix_Chunk* samples[sampleCapacity];
static int sampleCount = 0;
static Song songs[songCapacity];
static int songCount = 0;

static void chooseSoundFont()
{
    // SDL2_mixer reads $SDL_SOUNDFONTS only while no soundfont has been set, and its FluidSynth support may
    // have set FluidSynth's own default already: the user's choice is set here like the others.
    if (const char* chosen = std::getenv("SDL_SOUNDFONTS"); chosen && *chosen) {
        Mix_SetSoundFonts(chosen);
        return;
    }
    for (const char* place : soundFontPlaces) {
        if (SDL_RWops* file = SDL_RWFromFile(place, "rb")) {
            SDL_RWclose(file);
            Mix_SetSoundFonts(place);
            return;
        }
    }
}

float afterglowSfxVersion()
{
    return 3.3f;
}

// flags is reserved (the game passes 1).
int32_t afterglowSfxInit(int32_t frequency, int32_t channels, int32_t)
{
    if (audioOpen)
        return 1;
    if (frequency < 8000 || frequency > 192000 || channels < 1 || channels > maxMixingChannels)
        return 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    Mix_Init(MIX_INIT_MID);
    chooseSoundFont();
    if (Mix_OpenAudio(frequency, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    Mix_AllocateChannels(channels);
    Mix_Volume(-1, sampleVolume);
    Mix_VolumeMusic(musicVolume);
    audioOpen = true;
    return 1;
}

// slot and mode are reserved (the game passes -1 and 0x8000): the library picks the handle.
uint32_t afterglowSfxLoadSample(int32_t, const void* data, uint32_t, uint32_t length)
{
    if (!audioOpen || !data || sampleCount == sampleCapacity || length > INT32_MAX ||
        !isCompleteWavFile(static_cast<const uint8_t*>(data), length))
        return 0;
    // The chunk holds the samples converted to the output format, so the caller's bytes are free again.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(data, static_cast<int>(length)), 1);
    // A file without a whole sample frame makes an empty chunk, which SDL2_mixer refuses to play: every
    // handle the library gives plays.
    if (chunk && chunk->alen == 0) {
        Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    if (!chunk)
        return 0;
    samples[sampleCount++] = chunk;
    return static_cast<uint32_t>(sampleCount);
}

int32_t afterglowSfxPlaySample(int32_t channel, uint32_t sample)
{
    if (!audioOpen || sample == 0 || sample > static_cast<uint32_t>(sampleCount) || channel < -1 ||
        channel >= Mix_AllocateChannels(-1))
        return -1;
    return Mix_PlayChannel(channel, samples[sample - 1], 0);
}

uint32_t afterglowSfxLoadSong(const void* data, uint32_t length)
{
    if (!audioOpen || !data || songCount == songCapacity || !isPlayableMidiFile(static_cast<const uint8_t*>(data), length) ||
        length > INT32_MAX)
        return 0;
    void* bytes = SDL_malloc(length);
    if (!bytes)
        return 0;
    std::memcpy(bytes, data, length);
    Mix_Music* music = Mix_LoadMUSType_RW(SDL_RWFromConstMem(bytes, static_cast<int>(length)), MUS_MID, 1);
    if (!music) {
        SDL_free(bytes);
        return 0;
    }
    songs[songCount++] = {music, bytes};
    return static_cast<uint32_t>(songCount);
}

int32_t afterglowSfxPlaySong(uint32_t song)
{
    if (!audioOpen || song == 0 || song > static_cast<uint32_t>(songCount))
        return 0;
    return Mix_PlayMusic(songs[song - 1].music, -1) == 0 ? 1 : 0;
}
