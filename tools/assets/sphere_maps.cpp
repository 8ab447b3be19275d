/*
 * Vector arithmetic, the mapping from texels to directions, and a procedural star field for
 * textures wrapped round a sphere. A texel becomes a unit direction, and sphereStars returns the
 * light seen along it. No star is stored between calls: they come from hashing grid cells, so
 * neighbouring texels agree on where a star lies.
 */
#include "sphere_maps.h"

#include <cmath>

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vec3 v) { return std::sqrt(dot(v, v)); }

Vec3 normalise(Vec3 v)
{
    float l = length(v);
    return l > 0 ? v * (1.0f / l) : Vec3{0, 0, 1};
}

Vec3 sphereDirection(int x, int y, int width, int height)
{
    // Adding half a texel samples centres, so no row lands exactly on a pole: texel (0, 0) of a 4
    // x 2 map has s = 0.125 and t = 0.25, making both angles 45 degrees.
    const float pi = 3.14159265358979f;
    float s = (float(x) + 0.5f) / float(width), t = (float(y) + 0.5f) / float(height);
    float theta = 2 * pi * s, rho = pi * t;
    return {std::sin(rho) * std::cos(theta), std::sin(rho) * std::sin(theta), -std::cos(rho)};
}

static uint32_t hash3(uint64_t seed, int x, int y, int z)
{
    uint64_t h = seed * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(x)) * 0xC2B2AE3D27D4EB4Full;
    h ^= uint64_t(uint32_t(y)) * 0x165667B19E3779F9ull;
    h ^= uint64_t(uint32_t(z)) * 0x27D4EB2F165667C5ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return uint32_t(h);
}

Colour sphereStars(uint64_t seed, Vec3 direction, float density, float radius, float chance)
{
    Vec3 p = direction * density;
    int cx = int(std::floor(p.x)), cy = int(std::floor(p.y)), cz = int(std::floor(p.z));
    Colour light;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                uint32_t h = hash3(seed, cx + dx, cy + dy, cz + dz);
                if (float(h & 0xFFFF) / 65536.0f >= chance)
                    continue;
                uint32_t h2 = hash3(seed + 1, cx + dx, cy + dy, cz + dz);
                Vec3 star{float(cx + dx) + float(h2 & 0x3FF) / 1024.0f, float(cy + dy) + float((h2 >> 10) & 0x3FF) / 1024.0f,
                          float(cz + dz) + float((h2 >> 20) & 0x3FF) / 1024.0f};
                // The star is picked inside its cell, then moved onto the sphere of radius
                // density, where p lies for a unit direction.
                star = normalise(star) * density;
                Vec3 d = p - star;
                // The fourth power makes bright stars rare: 0.5 becomes 0.0625, for a peak weight
                // of about 0.22.
                float magnitude = std::pow(float(h >> 16) / 65536.0f, 4.0f);
                float r = radius * (0.7f + 1.3f * magnitude);
                float w = std::exp(-dot(d, d) / (r * r)) * (0.15f + 1.1f * magnitude);
                float tint = float((h2 >> 30) & 3);
                Colour c = tint == 0 ? Colour{1.0f, 0.82f, 0.65f} : tint == 1 ? Colour{0.7f, 0.82f, 1.0f} : Colour{1, 1, 1};
                light = add(light, scale(c, w));
            }
    return light;
}
