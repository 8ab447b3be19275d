// The floating word of part one: a word strip that appears at a random corner every 400 clock units,
// grows and fades in while it drifts a fixed step per drawn frame.
#include "assets/pack.h"
#include "clock/clock.h"
#include "demo/timeline.h"
#include "render/quads.h"

#include <GL/gl.h>

#include <cmath>

float floatWordX = 0, floatWordY = 0;
float floatWordVelX = 0, floatWordVelY = 0;
float floatWordSpawnTime = 0;

constexpr int floatingWordStrip = 23;
constexpr float randomScale = 1.0f / 32768;

static bool spawnDue(float time)
{
    return std::fmod(time, 400.0f) < 10 && (time - floatWordSpawnTime) * 0.005f > 1;
}

// Nothing is drawn on a spawn frame.
static void spawn(float time)
{
    float r1 = float(randomNext()), r2 = float(randomNext()), r3 = float(randomNext()), r4 = float(randomNext());
    floatWordX = r1 * 300 * randomScale + 70;
    floatWordY = r2 * 200 * randomScale + 50;
    floatWordVelX = r3 * 2.5f * randomScale;
    floatWordVelY = r4 * 2.5f * randomScale;
    floatWordSpawnTime = time;
    // A word born on the right drifts left, one born high drifts up (y is subtracted each frame).
    if (floatWordX > 200)
        floatWordVelX = -floatWordVelX;
    if (floatWordY > 100)
        floatWordVelY = -floatWordVelY;
}

static void drift()
{
    floatWordX += floatWordVelX;
    floatWordY -= floatWordVelY;
}

void drawFloatingWord()
{
    float time = demoTime.load(std::memory_order_relaxed);
    if (spawnDue(time)) {
        spawn(time);
        return;
    }
    float d = time - floatWordSpawnTime;
    float grow = 1 + 0.005f * d;
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawSprite(floatWordX, floatWordY, 0.003f * d, 200 * grow, 21 * grow, wordStrips[floatingWordStrip]);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    drift();
}

void skipFloatingWord()
{
    float time = demoTime.load(std::memory_order_relaxed);
    if (spawnDue(time))
        spawn(time);
    else
        drift();
}
