// Inside the interactive mode: the game's state and the steps of its frame. Monsters appear one at a time
// on a grid of 6 columns by 3 rows; timers count drawn frames.
#pragma once

#include <cstdint>

extern int32_t monsterPicture;   // photo tile 0..21; its texture is textureSlots[firstPhotoTexture + monsterPicture]
extern int32_t monsterColumn;    // 0..5
extern int32_t monsterRow;       // 0..2, row 0 at the top
extern float spawnTimer;         // the monster's alpha; a new monster comes once it reaches 1.0
extern float dyingAlpha;         // the monster hit last fades while this is above 0
extern int32_t dyingPicture, dyingColumn, dyingRow;

// randomNext() * highest / 32768 rounded to nearest, ties to even: 0..highest, both included.
int32_t randomUpTo(int32_t highest);
void updateMonster();
void handleShot();
void drawDyingMonster();
int32_t hitTest(int32_t x, int32_t y);  // screen pixels, y up: 1 inside the band below the monster
