// Pictures in the making: a float RGB canvas, seeded noise and the few drawing operations the generators
// share. Everything here is plain arithmetic on fixed inputs, so the same seed gives the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Colour {
    float r = 0, g = 0, b = 0;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;   // top row first
};

Canvas makeCanvas(int width, int height, Colour fill = {});
inline Colour& at(Canvas& canvas, int x, int y) { return canvas.pixels[size_t(y) * canvas.width + x]; }
inline const Colour& at(const Canvas& canvas, int x, int y) { return canvas.pixels[size_t(y) * canvas.width + x]; }

// A small deterministic generator (splitmix64) for the generators' own choices; never the system's LCG.
struct Rng {
    uint64_t state;
};
uint64_t nextBits(Rng& rng);
double nextUnit(Rng& rng);                     // [0, 1)
double nextRange(Rng& rng, double lo, double hi);
int nextInt(Rng& rng, int n);                  // 0..n-1

// Gradient noise in 3-D (about -1..1) and its fractal sum, from a permutation made from the seed.
struct Noise {
    uint8_t perm[512];
};
Noise makeNoise(uint64_t seed);
float noise3(const Noise& noise, float x, float y, float z);
float fbm3(const Noise& noise, float x, float y, float z, int octaves, float lacunarity = 2.0f, float gain = 0.5f);
float ridged3(const Noise& noise, float x, float y, float z, int octaves);

// Distance to the nearest and second-nearest feature point of a jittered cell grid (Worley noise).
struct CellDistance {
    float nearest, second;
    uint32_t id;   // a hash of the nearest cell, for per-cell colours
};
CellDistance cells2(uint64_t seed, float x, float y);

Colour mix(Colour a, Colour b, float t);
Colour scale(Colour c, float s);
Colour add(Colour a, Colour b);
Colour mul(Colour a, Colour b);
float smoothstep(float edge0, float edge1, float x);
float clamp01(float x);
// A palette of the cosine form a + b cos(2 pi (c t + d)), smooth and cyclic.
Colour cosinePalette(float t, Colour a, Colour b, Colour c, Colour d);
// Piecewise-linear gradient through stops at evenly spaced positions.
Colour gradient(const Colour* stops, int count, float t);

Colour sampleBilinear(const Canvas& canvas, float x, float y);   // clamped at the edges
Canvas resizeCanvas(const Canvas& canvas, int width, int height); // area average when shrinking
void blurCanvas(Canvas& canvas, int radius);                      // three box passes, about Gaussian
void addGlow(Canvas& canvas, float cx, float cy, float radius, Colour colour);  // soft additive spot
void addStars(Canvas& canvas, Rng& rng, int count, float brightness);

// 8-bit RGB, top row first, clamped; an ordered dither hides banding in the smooth skies.
std::vector<uint8_t> toRgb8(const Canvas& canvas);
