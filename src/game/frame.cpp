// The game's frame: its steps, then its picture. Screen pixels have their origin at the lower-left corner
// with y up; the shell's mouse position has y down from the top, hence the 480 - y.
#include "game/frame.h"

#include "assets/image.h"
#include "assets/pack.h"
#include "game/game.h"
#include "game/library.h"
#include "render/picture.h"
#include "render/quads.h"
#include "shell/shell.h"

#include <GL/gl.h>

int32_t monsterPicture = 0;
int32_t monsterColumn = 0;
int32_t monsterRow = 0;
float spawnTimer = 1.1f;  // above 1.0, so that the first step places a monster
float monsterAlpha = 0.0f;
float dyingAlpha = 0.0f;
int32_t dyingPicture = 0, dyingColumn = 0, dyingRow = 0;
bool dyingShown = false;
GamePace gamePace;

// The cell in column c, row r has its lower-left corner here and is one photo tile large.
static int32_t cellX(int32_t column) { return 145 + 83 * column; }
static int32_t cellY(int32_t row) { return 287 - 83 * row; }

static int32_t pointX(int32_t position) { return int16_t(position & 0xFFFF); }
static int32_t pointY(int32_t position) { return int16_t(uint32_t(position) >> 16); }

int32_t randomUpTo(int32_t highest)
{
    int64_t scaled = int64_t(randomNext()) * highest;
    int64_t whole = scaled / 32768, rest = scaled % 32768;
    if (rest > 16384 || (rest == 16384 && (whole & 1)))
        ++whole;
    return int32_t(whole);
}

void updateMonster()
{
    if (spawnTimer >= 1.0f) {
        // Four draws in this order; the new cell may be the old one.
        monsterPicture = randomUpTo(photoTileCount - 1);
        monsterColumn = randomUpTo(5);
        monsterRow = randomUpTo(2);
        spawnTimer = 0.0f;
        playSampleEntry(-1, inSamples[randomUpTo(soundVariants - 1)]);
    }
    // In 32-bit floats the timer is still below 1.0 after 50 steps and passes it after 51.
    spawnTimer = spawnTimer + 0.02f;
    monsterAlpha = spawnTimer;
}

void handleShot()
{
    // One press fires one shot, where it was pressed, whatever the pointer did after it.
    int32_t press;
    if (!takePress(press))
        return;
    playSampleEntry(-1, shootSample);  // every click sounds, hit or miss
    if (hitTest(pointX(press), 480 - pointY(press))) {
        dyingAlpha = 1.0f;
        spawnTimer = 1.0f;  // the next step replaces the monster
        playSampleEntry(-1, dieSamples[randomUpTo(soundVariants - 1)]);
    }
}

// The band is the 76 rows below the picture, not the picture: the cursor is drawn above the pointer.
int32_t hitTest(int32_t x, int32_t y)
{
    int32_t left = cellX(monsterColumn), bottom = cellY(monsterRow);
    return x > left && x < left + 77 && y > bottom - 76 && y < bottom;
}

void fadeDyingMonster()
{
    if (dyingAlpha == 1.0f) {  // only in the step of a hit
        dyingPicture = monsterPicture;
        dyingColumn = monsterColumn;
        dyingRow = monsterRow;
    }
    // The step that takes the alpha just below 0 still shows it, invisibly; the one after shows nothing.
    dyingShown = dyingAlpha > 0.0f;
    if (dyingShown)
        dyingAlpha = dyingAlpha - 0.007f;
}

void stepGame()
{
    updateMonster();
    handleShot();
    fadeDyingMonster();
}

static void blendOver()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void drawGame()
{
    glClearColor(0, 0, 0, 0);
    setPictureViewport();  // the 640x480 picture, wherever the shell has put it
    glEnable(GL_TEXTURE_2D);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    loadFrameProjection();

    glDisable(GL_BLEND);
    drawSprite(0, 115, 1.0f, 640, 250, textureSlots[greetsTexture]);
    drawSprite(151, 70, 1.0f, 337, 33, textureSlots[monstersTexture]);

    blendOver();
    drawSprite(float(cellX(monsterColumn)), float(cellY(monsterRow)), monsterAlpha, 77, 76,
               textureSlots[firstPhotoTexture + monsterPicture]);
    if (dyingShown) {
        // Rises 50 pixels over its fade: 0.35 pixels a step.
        double y = double(cellY(dyingRow)) - 50.0 * double(dyingAlpha) + 50.0;
        drawSprite(float(cellX(dyingColumn)), float(y), dyingAlpha, 77, 76,
                   textureSlots[firstPhotoTexture + dyingPicture]);
    }

    // The cursor, additive, spans 21 pixels left to 22 right of the pointer and 18 to 54 above it.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawSprite(float(pointX(mousePosition) - 21), float(498 - pointY(mousePosition)), 1.0f, 43, 36,
               textureSlots[cursorTexture]);
    glDisable(GL_BLEND);
}

int32_t stepsDue(GamePace& pace, int64_t now)
{
    constexpr int64_t step = 1'000'000'000;  // 1/60 s in 1/60 ns
    if (pace.last < 0) {
        pace.last = now;
        pace.owed = 0;
        return 1;
    }
    int64_t elapsed = now > pace.last ? (now - pace.last) * stepsPerSecond : 0;
    pace.last = now;
    // Within a sixteenth of a step (1 ms) of a whole number of steps the frame counts as exactly that many:
    // a frame's moment wavers around the display's refresh, and a 60 Hz frame just early would otherwise run
    // no step and the next one two.
    int64_t whole = (elapsed + step / 2) / step;
    int64_t off = elapsed - whole * step;
    if (whole >= 1 && off <= step / 16 && off >= -step / 16)
        elapsed = whole * step;
    pace.owed += elapsed;
    int64_t steps = pace.owed / step;
    pace.owed -= steps * step;
    return int32_t(steps < mostStepsPerFrame ? steps : mostStepsPerFrame);
}

void interactiveFrame()
{
    for (int32_t steps = stepsDue(gamePace, frameClock); steps > 0; --steps)
        stepGame();
    drawGame();
}
