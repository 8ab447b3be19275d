// The game's start-up: its table of load steps, its pictures from the data pack, then its sounds and tune
// through the optional library. Nothing is given back to the arena and neither the music streams nor the
// clock start: the game counts its time in steps of its own.
#include "assets/arena.h"
#include "assets/image.h"
#include "assets/load_steps.h"
#include "game/game.h"
#include "game/library.h"

#include <array>

static_assert(gameTextureCount <= textureSlotCount);

static Image gameImage{};
static Image* const gamePictures[] = {&gameImage};

static const auto gameTextures = [] {
    std::array<uint32_t*, gameTextureCount> places{};
    for (int32_t slot = 0; slot < gameTextureCount; ++slot)
        places[slot] = &textureSlots[slot];
    return places;
}();

static const auto sampleHandles = [] {
    std::array<uint32_t*, tuneSound> handles{};
    for (int i = 0; i < soundVariants; ++i) {
        handles[firstInSound + i] = &inSamples[i];
        handles[firstDieSound + i] = &dieSamples[i];
    }
    handles[shootSound] = &shootSample;
    return handles;
}();

static const StartUp gameStartUp{gameStartUpSteps.steps, gameStartUpSteps.count, gamePictures, gameTextures.data()};

// The sound's bytes lie in scratchBuffer, which the next load overwrites: the library copies them first.
static void loadSound(int32_t sound, const EntryBytes& entry)
{
    if (sound != tuneSound) {
        *sampleHandles[sound] = loadSampleEntry(-1, scratchBuffer, 0x8000, entry.size);
        return;
    }
    musicSong = loadSongEntry(scratchBuffer, entry.size);
    playSongEntry(musicSong);
}

void initInteractive()
{
    for (int32_t index = 0; index < gameStartUp.stepCount; ++index) {
        const LoadStep& step = gameStartUp.steps[index];
        EntryBytes entry = loadStep(gameStartUp, index);
        if (step.kind == LoadKind::action && GameStartUpAction(step.target) == initSoundLibrary)
            initEntry(44100, 64, 1);
        else if (isEntryStep(step))
            loadSound(step.target, entry);
    }
}
