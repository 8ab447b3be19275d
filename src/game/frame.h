// Inside the interactive mode: the game's state, the step of its logic and its drawing. Monsters appear one
// at a time on a grid of 6 columns by 3 rows; their timers count steps, 60 to the second.
#pragma once

#include <cstdint>

extern int32_t monsterPicture;   // photo tile 0..21; its texture is textureSlots[firstPhotoTexture + monsterPicture]
extern int32_t monsterColumn;    // 0..5
extern int32_t monsterRow;       // 0..2, row 0 at the top
extern float spawnTimer;         // the monster's alpha; a new monster comes once it reaches 1.0
extern float monsterAlpha;       // the alpha its last step gave it, before a hit set the timer to 1.0
extern float dyingAlpha;         // the monster hit last fades while this is above 0
extern int32_t dyingPicture, dyingColumn, dyingRow;
extern bool dyingShown;          // the last step faded the dying monster, so the frame draws it

// randomNext() * highest / 32768 rounded to nearest, ties to even: 0..highest, both included.
int32_t randomUpTo(int32_t highest);
// One step of the game, in this order; each draws nothing.
void updateMonster();
void handleShot();
void fadeDyingMonster();
void stepGame();  // the three above
void drawGame();  // the whole picture as the last step left it
int32_t hitTest(int32_t x, int32_t y);  // screen pixels, y up: 1 inside the band below the monster

// The game was made for a display of 60 Hz and counts its time in steps of 1/60 s. Each drawn frame runs
// as many steps as the frame clock has moved on since the one before: one at 60 frames a second, two at 30,
// one in some frames and none in others at 144. A frame that comes a little early or late beside a whole
// number of steps runs that number, so a 60 Hz display steps exactly once in every frame.
constexpr int32_t stepsPerSecond = 60;
constexpr int32_t mostStepsPerFrame = 4;  // after a stall the game goes on, rather than fast-forwarding
struct GamePace {
    int64_t last = -1;  // frameClock of the last frame; -1 before the first, which always steps once
    int64_t owed = 0;   // time not yet stepped, in 1/60 ns, so that a step is exactly 10^9 of them
};
extern GamePace gamePace;
int32_t stepsDue(GamePace& pace, int64_t now);  // the steps to run before the frame drawn at now
