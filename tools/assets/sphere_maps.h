// Helpers for textures that wrap a GLU sphere: texel (s, t) is the direction the sphere puts it at, so
// noise sampled in 3-D along that direction wraps seamlessly and does not pinch at the poles.
#pragma once

#include <cstdint>

#include "canvas.h"

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
Vec3 normalise(Vec3 v);
float length(Vec3 v);

// Direction of texel (x, y) of a width x height sphere texture: row 0 is the sphere's -z pole.
Vec3 sphereDirection(int x, int y, int width, int height);

// Fills a canvas by calling shade(direction) for every texel.
template <typename Shade>
Canvas makeSphereMap(int width, int height, Shade shade)
{
    Canvas canvas = makeCanvas(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            at(canvas, x, y) = shade(sphereDirection(x, y, width, height));
    return canvas;
}

// Point stars scattered evenly over the sphere: density is the cells per unit of direction, radius the
// star's angular radius in the same units. Returns the light in that direction.
Colour sphereStars(uint64_t seed, Vec3 direction, float density, float radius, float chance);
