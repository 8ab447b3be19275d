// Any bytes handed to the sound library as a sample and as a song: it takes a WAV only when SDL_mixer
// decodes it and a song only when the MIDI check and SDL_mixer accept it, and neither load reads outside
// the bytes. The library's own code is compiled in, so that its tables can be emptied after every input
// (the game never frees what it loads, and the tables are small).
#include "../plugin/sfx/sfx.cpp"

#include "fuzz_support.h"
#include "tiny_soundfont.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL would take SIGINT and SIGTERM for itself, and an interrupted campaign would run on.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    // Every song loaded reads the soundfont again, which a General MIDI one of megabytes makes most of the
    // time an input takes.
    std::string font = writeTinySoundFont();
    fuzzRequire(!font.empty(), "cannot write the soundfont");
    setenv("SDL_SOUNDFONTS", font.c_str(), 1);
    fuzzRequire(afterglowSfxInit(22050, 8, 1) == 1, "the sound library cannot open SDL's dummy output");
    return 0;
}

static void emptyTables()
{
    for (int i = 0; i < sampleCount; ++i)
        Mix_FreeChunk(samples[i]);
    sampleCount = 0;
    for (int i = 0; i < songCount; ++i) {
        Mix_FreeMusic(songs[i].music);
        SDL_free(songs[i].bytes);
    }
    songCount = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t length = static_cast<uint32_t>(size);
    uint32_t sample = afterglowSfxLoadSample(-1, data, 0x8000, length);
    fuzzRequire(sample == 0 || (sample == 1 && samples[0] != nullptr), "a sample handle without its sample");
    if (sample != 0)
        fuzzRequire(afterglowSfxPlaySample(-1, sample) >= 0, "a sample that loaded does not play");
    uint32_t song = afterglowSfxLoadSong(data, length);
    fuzzRequire(song == 0 || isPlayableMidiFile(data, length), "a song the MIDI check refuses was loaded");
    emptyTables();
    return 0;
}
