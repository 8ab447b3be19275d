// Inside the demo timeline: the state its start-up, its frame dispatch and its scenes share, and the
// functions they call on each other. Not for use outside src/demo (tests and the offline renderer aside).
#pragma once

#include "assets/image.h"
#include "demo/manifest.h"

#include <GL/glu.h>

#include <cstdint>

constexpr int pictureCount = showPictureCount;

// Timeline flags: each is cleared once and never set again, so the demo runs once.
extern uint8_t partOneActive;    // cleared by the first frame at demoTime partOneEnd or later
extern int32_t switchPending;    // cleared right after the switch to part two
extern uint32_t loadingTexture;  // exists only while initDemo runs

// Part two's pictures keep their pixels for the whole run; the strips are cut from wordsImage.
extern Image wordsImage;
extern Image pictureImages[pictureCount];
extern Image screenImage;
extern uint32_t pictureTextures[pictureCount];
extern uint32_t wordStrips[wordStripCount];
extern uint32_t screenTexture;

extern GLUquadric* sphereQuadric;  // every sphere of part one, with texture coordinates on

// The floating word of part one, in screen pixels; it runs on through all three scenes.
extern float floatWordX, floatWordY;
extern float floatWordVelX, floatWordVelY;  // added to x, subtracted from y, per drawn frame
extern float floatWordSpawnTime;

// The picture show of part two.
extern int32_t pictureIndex;       // odd; selects the pictures of the current cycle
extern float pictureCycleStart;
extern float pictureZoom;

// The start-up's table of load steps, the loading picture on screen meanwhile, and the streams made of the
// tracks; the music is not started.
void loadDemoAssets();
void switchToPartTwo();

void drawShipScene();
void drawCityScene();
void drawMorphScene();
void drawFloatingWord();
void skipFloatingWord();           // what drawFloatingWord changes, without drawing
void deformEnvMesh();              // rebuilds envMeshDeformed from envMeshRest for the next frame

void drawPartTwoFrame();
void skipPartTwoFrame();           // what drawPartTwoFrame changes, without drawing
void drawPictureShow();
void drawWordStrip(int32_t index, int32_t offset);  // expects GL_BLEND on; leaves (SRC_ALPHA, ONE)
