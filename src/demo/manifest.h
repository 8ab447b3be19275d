// What the demo's start-up reserves and loads, in the order it loads them. The pack checker reads the same
// tables, so that the tool and the program can never disagree about what a pack must hold.
#pragma once

#include <cstdint>

constexpr int32_t demoArenaSize = 23000000;

inline constexpr const char* loadingPictureEntry = "LOADING.JPG";
// Texture slots 0 to 7, in slot order.
inline constexpr const char* partOneTextureEntries[] = {
    "SHIP.JPG", "CITY.JPG", "ENV.JPG", "ENV1.JPG", "ENV2.JPG", "ENV3.JPG", "ENV4.JPG", "ENV5.JPG",
};
inline constexpr const char* wordsEntry = "WORDS.JPG";
inline constexpr const char* pictureEntries[] = {
    "PIC00.JPG", "PIC01.JPG", "PIC02.JPG", "PIC03.JPG", "PIC04.JPG", "PIC05.JPG", "PIC06.JPG",
    "PIC07.JPG", "PIC08.JPG", "PIC09.JPG", "PIC10.JPG", "PIC11.JPG", "PIC12.JPG",
};
inline constexpr const char* screenEntry = "screen.JPG";
// The word strips are stacked top to bottom in one sheet.
constexpr int32_t wordStripWidth = 512;
constexpr int32_t wordStripHeight = 54;
constexpr int32_t wordStripCount = 25;
// Mesh slots 0 to 4. Slots 3 and 4 are two independent copies of one entry: 3 keeps the rest shape, 4 is
// deformed.
inline constexpr const char* meshEntries[] = {"SHIP.HJB", "CITY01.HJB", "DDD.HJB", "FL.HJB", "FL.HJB"};
