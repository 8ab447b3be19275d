// The game's start-up: its pictures from the data pack, then its sounds and tune through the optional
// library. Nothing is given back to the arena and neither the music streams nor the clock start: the
// game counts its time in frames.
#include "archive/archive.h"
#include "assets/arena.h"
#include "assets/image.h"
#include "assets/pack.h"
#include "game/game.h"
#include "game/library.h"

constexpr int32_t interactiveArenaSize = 15000000;

static uint32_t extractToScratch(const char* name)
{
    return extractEntry(name, scratchBuffer, scratchBufferSize);
}

void initInteractive()
{
    initJpegDecoder();
    initArena(interactiveArenaSize);
    loadPack("data.");

    Image image{};
    loadImage("GREETS.JPG", &image);
    textureSlots[0] = createTexture(&image);
    loadImage("MONSTRS.JPG", &image);
    textureSlots[1] = createTexture(&image);
    // The monsters: one sheet of 22 tiles of 77 x 76 stacked from the top, into slots 2 to 23.
    loadImage("PHOTOS.JPG", &image);
    sliceSheet(&image, "PHOTOS.JPG", 77, 76, 22, &textureSlots[2]);
    loadImage("MOUSE.JPG", &image);
    textureSlots[24] = createTexture(&image);

    initEntry(44100, 64, 1);
    // One after another through the same buffer: the library copies each sound before the next load.
    static const char* const inNames[soundVariants] = {"IN00.WAV", "IN01.WAV", "IN02.WAV", "IN03.WAV", "IN04.WAV"};
    static const char* const dieNames[soundVariants] = {"DIE00.WAV", "DIE01.WAV", "DIE02.WAV", "DIE03.WAV",
                                                        "DIE04.WAV"};
    for (int i = 0; i < soundVariants; ++i)
        inSamples[i] = loadSampleEntry(-1, scratchBuffer, 0x8000, extractToScratch(inNames[i]));
    shootSample = loadSampleEntry(-1, scratchBuffer, 0x8000, extractToScratch("SHOOT.WAV"));
    for (int i = 0; i < soundVariants; ++i)
        dieSamples[i] = loadSampleEntry(-1, scratchBuffer, 0x8000, extractToScratch(dieNames[i]));

    musicSong = loadSongEntry(scratchBuffer, extractToScratch("MUSIC.MID"));
    playSongEntry(musicSong);
}
