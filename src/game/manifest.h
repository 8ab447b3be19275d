// What the game's start-up reserves and loads, and its one table of load steps, in the order it loads
// them. The pack checker counts the same table, so that the tool and the program can never disagree about
// what a pack must hold.
#pragma once

#include "assets/load_steps.h"

#include <cstdint>

constexpr int32_t interactiveArenaSize = 15000000;

inline constexpr const char* greetsEntry = "GREETS.JPG";    // greetsTexture
inline constexpr const char* monstersEntry = "MONSTRS.JPG"; // monstersTexture
inline constexpr const char* photosEntry = "PHOTOS.JPG";    // the photo tiles, one slot each
inline constexpr const char* mouseEntry = "MOUSE.JPG";      // cursorTexture
// The monster sheet: tiles stacked top to bottom.
constexpr int32_t photoTileWidth = 77;
constexpr int32_t photoTileHeight = 76;
constexpr int32_t photoTileCount = 22;

// The game's texture slots.
enum GameTexture : int32_t {
    greetsTexture,                                      // the backdrop behind the grid
    monstersTexture,                                    // the strip below it
    firstPhotoTexture,                                  // tile k of the sheet in firstPhotoTexture + k
    cursorTexture = firstPhotoTexture + photoTileCount,
    gameTextureCount,
};

constexpr int soundVariants = 5;
inline constexpr const char* inSampleEntries[soundVariants] = {"IN00.WAV", "IN01.WAV", "IN02.WAV", "IN03.WAV",
                                                               "IN04.WAV"};
inline constexpr const char* shootSampleEntry = "SHOOT.WAV";
inline constexpr const char* dieSampleEntries[soundVariants] = {"DIE00.WAV", "DIE01.WAV", "DIE02.WAV", "DIE03.WAV",
                                                                "DIE04.WAV"};
inline constexpr const char* songEntry = "MUSIC.MID";

// The start-up's one picture record, reused: the game keeps every picture's pixels.
constexpr int32_t gamePicture = 0;
// What each sound entry becomes: a sample handle, or the tune, which starts once loaded.
enum GameSound : int32_t {
    firstInSound,
    shootSound = firstInSound + soundVariants,
    firstDieSound,
    tuneSound = firstDieSound + soundVariants,
    gameSoundCount,
};
enum GameStartUpAction : int32_t {
    initSoundLibrary,  // before its first sound is loaded
};

constexpr LoadTable<22> gameStartUpTable()
{
    LoadTable<22> table;
    table.add(packStep(interactiveArenaSize));
    table.add(pictureStep(greetsEntry, gamePicture));
    table.add(textureStep(gamePicture, greetsTexture));
    table.add(pictureStep(monstersEntry, gamePicture));
    table.add(textureStep(gamePicture, monstersTexture));
    table.add(pictureStep(photosEntry, gamePicture));
    table.add(sheetStep(photosEntry, gamePicture, firstPhotoTexture, photoTileWidth, photoTileHeight, photoTileCount));
    table.add(pictureStep(mouseEntry, gamePicture));
    table.add(textureStep(gamePicture, cursorTexture));
    table.add(actionStep(initSoundLibrary));
    // One after another through the same buffer: the library copies each sound before the next load.
    for (int32_t i = 0; i < soundVariants; ++i)
        table.add(scratchEntryStep(inSampleEntries[i], firstInSound + i));
    table.add(scratchEntryStep(shootSampleEntry, shootSound));
    for (int32_t i = 0; i < soundVariants; ++i)
        table.add(scratchEntryStep(dieSampleEntries[i], firstDieSound + i));
    table.add(scratchEntryStep(songEntry, tuneSound));
    return table;
}
inline constexpr LoadTable<22> gameStartUpSteps = gameStartUpTable();
static_assert(wellFormed(gameStartUpSteps, 1));
