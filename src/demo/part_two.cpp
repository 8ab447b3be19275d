// Part two: an opening title with a strobe, thirteen pictures zooming and turning into one another under
// an overlay with a drop shadow, word strips sliding in on the music, a second strobe, the end title, and
// the request to quit.
#include "clock/clock.h"
#include "clock/timeline_numbers.h"
#include "demo/timeline.h"
#include "render/quads.h"
#include "shell/shell.h"

#include <GL/gl.h>

#include <cmath>

int32_t pictureIndex = 1;
float pictureCycleStart = 0;
float pictureZoom = 0;

constexpr int openingTitleStrip = 21;
constexpr int endTitleStrip = 22;

// One row of the word schedule: the strip is up while the group's clock is in [from, until), and slides
// from its start time offset.
struct WordRow {
    int32_t from, until;
    int32_t strip;
    int32_t offset;
};

// Group A runs on demoTime itself; groups B and C repeat its timing 805 and 1508 units later, on a clock
// rounded to whole units.
static const WordRow groupA[] = {
    {460, 520, 0, 460},   {490, 550, 1, 490},   {560, 610, 2, 560},  {600, 650, 3, 600},
    {680, 730, 4, 680},   {720, 770, 5, 720},   {800, 880, 6, 800},  {850, 910, 7, 850},
    {910, 960, 9, 910},   {945, 990, 10, 945},  {975, 1040, 11, 975},
};
static const WordRow groupB[] = {
    {460, 520, 12, 1265}, {490, 560, 13, 1295}, {560, 610, 14, 1365}, {600, 660, 15, 1405},
    {680, 730, 16, 1485}, {720, 790, 17, 1525}, {800, 880, 6, 1605},  {850, 910, 8, 1655},
    {910, 960, 9, 1715},  {945, 990, 10, 1750}, {975, 1040, 11, 1780},
};
static const WordRow groupC[] = {
    {910, 960, 18, 2418}, {955, 1000, 19, 2463}, {985, 1070, 20, 2493},
};

static float now()
{
    return demoTime.load(std::memory_order_relaxed);
}

// Picture -1 stands for texture name 0, which never receives an image: its quad shows the plain colour.
static uint32_t picture(int32_t index)
{
    return index >= 0 && index < pictureCount ? pictureTextures[index] : 0;
}

void drawWordStrip(int32_t index, int32_t offset)
{
    float d = now() - float(offset);
    // The shadow, 7 pixels right and 8 down, lightens the background while alpha is low and darkens it
    // under the bright strip once alpha reaches 1.
    glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
    drawSprite(37 + d, 279 - d, 0.05f * d, 512, 54, wordStrips[index]);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawSprite(30 + d, 287 - d, 0.05f * d, 512, 54, wordStrips[index]);
}

template <size_t N>
static void drawWordGroup(const WordRow (&rows)[N], float clock)
{
    for (const WordRow& row : rows)
        if (clock >= float(row.from) && clock < float(row.until))
            drawWordStrip(row.strip, row.offset);
}

// Rounded to the nearest whole unit, ties to even, as the FPU rounds by default.
static float roundedClock(float shift)
{
    return std::nearbyint(now() - shift);
}

static void drawWordSchedule()
{
    drawWordGroup(groupA, now());
    drawWordGroup(groupB, roundedClock(805));
    drawWordGroup(groupC, roundedClock(1508));
}

// The zoom and the turn, in degrees, of the current cycle t units into the show.
static float turnPictureCycle(float t)
{
    float u = t - pictureCycleStart;
    pictureZoom = std::pow(2.0f, 0.01f * u);
    return 0.20737f * u;
}

// A cycle that has turned 90 degrees hands over to the next pair of pictures from the next frame on.
static void endPictureCycle(float t, float a)
{
    if (a >= 90) {
        pictureCycleStart = t;
        pictureIndex += 2;
    }
}

void drawPictureShow()
{
    float t = now() - pictureShowStart;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    float a = turnPictureCycle(t);
    float cx = float(0.17 * std::sin(0.024 * t));
    float cy = float(0.17 * std::sin(0.013 * t));
    // Over each half-cycle the zoom grows about 4.5 times, which the factor 0.222 undoes, so each picture
    // enters at full-screen size and angle 0 and leaves under its successor about 20 times larger at 90.
    int32_t i = pictureIndex;
    if (a < 45) {
        drawRotatedSprite(cx, cy, pictureZoom / 0.222f, 1 - 0.0222f * a, a + 45, picture(i - 2));
        drawRotatedSprite(cx, cy, pictureZoom, 0.0222f * a, a, picture(i - 1));
    } else {
        drawRotatedSprite(cx, cy, pictureZoom, 1 - 0.0222f * (a - 45), a, picture(i - 1));
        drawRotatedSprite(cx, cy, 0.222f * pictureZoom, 0.0222f * (a - 45), a - 45, picture(i));
    }
    endPictureCycle(t, a);
    glDisable(GL_BLEND);
}

// A full-screen white flash every 6 units or so: 1 - sin(1.05 x) swings between 0 and 2.
static void drawStrobe(float since)
{
    drawFade(0, 0, float(1 - std::sin(1.05 * since)), 1);
}

// The first frame of part two makes the switch, whether it is drawn or skipped.
static void switchIfPending()
{
    if (switchPending) {
        switchToPartTwo();
        switchPending = 0;
    }
}

void drawPartTwoFrame()
{
    switchIfPending();
    glClearColor(0, 0, 0, 0);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    loadFrameProjection();

    float time = now();
    if (time < pictureShowStart) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        drawSprite(64, 213, 0.01f * time, 512, 54, wordStrips[openingTitleStrip]);
        if (time > titleStrobeStart)
            drawStrobe(time - titleStrobeStart);
    } else {
        if (time < pictureShowEnd) {
            drawPictureShow();
            // The overlay: first a dark copy shifted 8 pixels right and down (destination times one minus
            // the overlay's colour), then the overlay added on top.
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
            drawSprite(8, -8, 1, 640, 480, screenTexture);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            drawSprite(0, 0, 1, 640, 480, screenTexture);
        }
        if (time > closingStrobeStart && time < pictureShowEnd)
            drawStrobe(time - closingStrobeStart);
        if (time > endTitleStart) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            drawSprite(64, 190, 0.01f * (time - endTitleStart), 512, 54, wordStrips[endTitleStrip]);
        }
        // Posted again on every later frame until the loop ends.
        if (time > partTwoEnd)
            postQuit();
    }
    drawWordSchedule();
}

void skipPartTwoFrame()
{
    switchIfPending();
    float time = now();
    if (time >= pictureShowStart && time < pictureShowEnd) {
        float t = time - pictureShowStart;
        endPictureCycle(t, turnPictureCycle(t));
    }
    if (time > partTwoEnd)
        postQuit();
}
