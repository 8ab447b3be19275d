#include "demo/demo.h"

#include "assets/load_steps.h"
#include "clock/clock.h"
#include "clock/music.h"
#include "clock/timeline_numbers.h"
#include "demo/timeline.h"
#include "game/game.h"
#include "render/quads.h"

#include <GL/gl.h>

uint8_t partOneActive = 1;
int32_t switchPending = 1;
uint32_t loadingTexture = 0;
GLUquadric* sphereQuadric = nullptr;

void initDemo()
{
    // A start-up loading ahead was started only where the mode is the demo for certain.
    if (!loadsAhead() && probeOptionalLibrary()) {
        initInteractive();
        return;
    }
    loadDemoAssets();
    // The music starts before the clock, so the first tick already finds the track a few ms in.
    playMusic(0);
    startClock(35);
    setTickSource(musicTick, 0.0f);
}

void skipFrame()
{
    // The game counts its own drawn frames and is never played on a virtual clock.
    if (optionalLibrary)
        return;
    if (!partOneActive) {
        skipPartTwoFrame();
        return;
    }
    // Every scene of part one moves the floating word.
    if (demoTime.load(std::memory_order_relaxed) < partOneEnd)
        skipFloatingWord();
    else
        partOneActive = 0;
}

void renderFrame()
{
    if (optionalLibrary) {
        interactiveFrame();
        return;
    }
    if (!partOneActive) {
        drawPartTwoFrame();
        return;
    }
    glEnable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 0);
    glEnable(GL_TEXTURE_2D);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    loadFrameProjection();
    // Half-open windows: each boundary belongs to the later scene.
    float time = demoTime.load(std::memory_order_relaxed);
    if (time < citySceneStart)
        drawShipScene();
    else if (time < morphSceneStart)
        drawCityScene();
    else if (time < partOneEnd)
        drawMorphScene();
    else
        partOneActive = 0;  // this last frame of part one stays black
}
