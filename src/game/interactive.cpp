// The game's start-up: its pictures from the data pack, then its sounds and tune through the optional
// library. Nothing is given back to the arena and neither the music streams nor the clock start: the
// game counts its time in steps of its own.
#include "assets/arena.h"
#include "assets/image.h"
#include "assets/pack.h"
#include "game/game.h"
#include "game/library.h"
#include "shell/shell.h"

static_assert(gameTextureCount <= textureSlotCount);

void initInteractive()
{
    initJpegDecoder();
    initArena(interactiveArenaSize);
    loadPack(packFilePath("data.").c_str());

    Image image{};
    loadImage(greetsEntry, &image);
    textureSlots[greetsTexture] = createTexture(&image);
    loadImage(monstersEntry, &image);
    textureSlots[monstersTexture] = createTexture(&image);
    loadImage(photosEntry, &image);
    sliceSheet(&image, photosEntry, photoTileWidth, photoTileHeight, photoTileCount, &textureSlots[firstPhotoTexture]);
    loadImage(mouseEntry, &image);
    textureSlots[cursorTexture] = createTexture(&image);

    initEntry(44100, 64, 1);
    // One after another through the same buffer: the library copies each sound before the next load.
    for (int i = 0; i < soundVariants; ++i)
        inSamples[i] = loadSampleEntry(-1, scratchBuffer, 0x8000, extractToScratch(inSampleEntries[i]));
    shootSample = loadSampleEntry(-1, scratchBuffer, 0x8000, extractToScratch(shootSampleEntry));
    for (int i = 0; i < soundVariants; ++i)
        dieSamples[i] = loadSampleEntry(-1, scratchBuffer, 0x8000, extractToScratch(dieSampleEntries[i]));

    musicSong = loadSongEntry(scratchBuffer, extractToScratch(songEntry));
    playSongEntry(musicSong);
}
