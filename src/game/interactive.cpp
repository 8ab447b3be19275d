// The game's start-up: its pictures from the data pack, then its sounds and tune through the optional
// library. Nothing is given back to the arena and neither the music streams nor the clock start: the
// game counts its time in frames.
#include "archive/archive.h"
#include "assets/arena.h"
#include "assets/image.h"
#include "assets/pack.h"
#include "game/game.h"
#include "game/library.h"
#include "shell/shell.h"

#include <cstdio>

constexpr int32_t interactiveArenaSize = 15000000;
constexpr int32_t tileWidth = 77, tileHeight = 76, tileCount = 22;
constexpr int32_t firstTileSlot = 2;

// The monsters are one sheet of 22 tiles stacked from the top. A sheet of another shape would be read
// past its pixels, so it is refused and its monsters stay blank.
static void slicePhotoSheet(const Image& sheet)
{
    if (sheet.width != tileWidth || sheet.height < tileHeight * tileCount) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "PHOTOS.JPG is %dx%d pixels; the monster sheet must be %d pixels wide and at least %d rows "
                      "tall", int(sheet.width), int(sheet.height), int(tileWidth), int(tileHeight * tileCount));
        showMessage("afterglow", text);
        return;
    }
    Image tile = {tileWidth, tileHeight, sheet.pixels};
    for (int32_t k = 0; k < tileCount; ++k) {
        textureSlots[firstTileSlot + k] = createTexture(&tile);
        tile.pixels += tileWidth * tileHeight * 4;
    }
}

static uint32_t extractSound(const char* name)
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
    loadImage("PHOTOS.JPG", &image);
    slicePhotoSheet(image);
    loadImage("MOUSE.JPG", &image);
    textureSlots[24] = createTexture(&image);

    initEntry(44100, 64, 1);
    // One after another through the same buffer: the library copies each sound before the next load.
    static const char* const inNames[soundVariants] = {"IN00.WAV", "IN01.WAV", "IN02.WAV", "IN03.WAV", "IN04.WAV"};
    static const char* const dieNames[soundVariants] = {"DIE00.WAV", "DIE01.WAV", "DIE02.WAV", "DIE03.WAV",
                                                        "DIE04.WAV"};
    for (int i = 0; i < soundVariants; ++i)
        inSamples[i] = loadSampleEntry(-1, scratchBuffer, 0x8000, extractSound(inNames[i]));
    shootSample = loadSampleEntry(-1, scratchBuffer, 0x8000, extractSound("SHOOT.WAV"));
    for (int i = 0; i < soundVariants; ++i)
        dieSamples[i] = loadSampleEntry(-1, scratchBuffer, 0x8000, extractSound(dieNames[i]));

    musicSong = loadSongEntry(scratchBuffer, extractSound("MUSIC.MID"));
    playSongEntry(musicSong);
}
