// The recorded GL calls of a frame read back as what was drawn: one record per primitive batch or sphere,
// with the state it was drawn in.
#pragma once

#include <string>
#include <vector>

struct Drawn {
    enum Kind { sprite, fade, rotated, sphere, mesh } kind;
    unsigned texture = 0;     // bound texture (sprites, rotated sprites, spheres, meshes)
    float red = 0, alpha = 0; // current colour
    bool blend = false;
    unsigned blendSrc = 0, blendDst = 0;
    bool depthTest = false, depthMask = true;
    // Sprites and fades: the rectangle in screen pixels (origin lower left, y up).
    double left = 0, bottom = 0, right = 0, top = 0;
    // Rotated sprites: centre in plane units, half-width (size), angle in degrees.
    double x = 0, y = 0, size = 0, angle = 0;
    double radius = 0;        // spheres
    double firstVertexX = 0;  // meshes: x of the first vertex sent
};

void startFrameLog();          // forgets the calls so far, keeping the recorder's state as the start
std::vector<Drawn> drawn();    // what the calls since startFrameLog drew
std::vector<Drawn> drawnOfKind(const std::vector<Drawn>& all, Drawn::Kind kind);
std::string describe(const std::vector<Drawn>& all);  // one line per record, for failure messages
