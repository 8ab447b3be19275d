// What the game's start-up reserves and loads, in the order it loads them. The pack checker reads the same
// tables, so that the tool and the program can never disagree about what a pack must hold.
#pragma once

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
