// Screen-space primitives: textured and plain rectangles given in 640x480 screen pixels (origin at the
// lower-left corner, y up), drawn on the plane one unit in front of the eye under the frame's projection
// glFrustum(-1, 1, -1, 1, 1, 1500) then glScalef(1, 1.33, 1). Each leaves the matrices as it found them.
#pragma once

#include <cstdint>

struct QuadSpec {
    float x, y;            // lower-left corner, screen pixels
    float width, height;   // screen pixels
    float alpha;
};

// The frame projection these primitives assume: glFrustum(-1, 1, -1, 1, 1, 1500) then glScalef(1, 1.33, 1)
// on the projection matrix, an identity modelview matrix, which is left selected.
void loadFrameProjection();

void drawQuad(const QuadSpec* quad, uint32_t texture);
void drawSprite(float x, float y, float alpha, float width, float height, uint32_t texture);
void drawFade(float x, float y, float alpha, int32_t white);  // a 640x480 rectangle, white or black
// A textured rectangle centred at (x, y) in plane units, size plane units across, turned by angle degrees.
void drawRotatedSprite(float x, float y, float size, float alpha, float angle, uint32_t texture);
