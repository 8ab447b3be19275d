/*
 * Builds and transforms pictures held as floating-point colours, and supplies the random numbers
 * and noise they are made from. Colour sums are left unclamped while a picture is being built, so
 * light can pile up above 1; only toRgb8 brings it into the byte range. Randomness is repeatable:
 * the generator's whole state is in the Rng passed in, and a Noise is a table shuffled once from
 * its seed and only read afterwards. The fractal functions sum octaves of noise3, while blurring
 * and resizing work through ordinary pixel access.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

Canvas makeCanvas(int width, int height, Colour fill)
{
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    // Widening the width before multiplying keeps the product from overflowing int on large
    // canvases.
    canvas.pixels.assign(size_t(width) * height, fill);
    return canvas;
}

// This is the SplitMix64 step: the state moves on by an odd constant and a mixed copy is returned.
// Any seed works, zero included, and the state takes every 64-bit value before it repeats.
uint64_t nextBits(Rng& rng)
{
    uint64_t z = (rng.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the power 53, so
// the result can be 0 but never 1.
double nextUnit(Rng& rng) { return double(nextBits(rng) >> 11) * (1.0 / 9007199254740992.0); }
double nextRange(Rng& rng, double lo, double hi) { return lo + (hi - lo) * nextUnit(rng); }
// n must be above zero, since it is the divisor of the remainder.
int nextInt(Rng& rng, int n) { return int(nextBits(rng) % uint64_t(n)); }

Noise makeNoise(uint64_t seed)
{
    Noise noise;
    Rng rng{seed * 0x2545F4914F6CDD1Dull + 1};
    for (int i = 0; i < 256; ++i)
        noise.perm[i] = uint8_t(i);
    // A Fisher-Yates shuffle: the partner may be the entry itself, which is why the bound is i +
    // 1. Each value from 0 to 255 stays in the table exactly once.
    for (int i = 255; i > 0; --i)
        std::swap(noise.perm[i], noise.perm[nextInt(rng, i + 1)]);
    // The second copy lets noise3 add a coordinate to an entry without wrapping: the largest index
    // there is 255 + 255 + 1 = 511.
    for (int i = 0; i < 256; ++i)
        noise.perm[256 + i] = noise.perm[i];
    return noise;
}

// The curve has zero slope and zero curvature at 0 and 1, so neighbouring noise cells join without
// visible creases.
static float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
static float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Gives the dot product of the offset with one of the cube-edge directions, using only signs and
// sums. Hash 0 yields x + y, hash 1 yields -x + y.
static float grad(int hash, float x, float y, float z)
{
    int h = hash & 15;
    float u = h < 8 ? x : y;
    float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

// Gradient noise: the eight corners of the cell each contribute a value, blended along x, then y,
// then z. It is zero at whole-numbered points and repeats every 256 units on each axis.
float noise3(const Noise& noise, float x, float y, float z)
{
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    // Flooring before the mask keeps negative coordinates continuous: -0.3 belongs to cell -1,
    // which becomes 255, and its fraction is 0.7.
    int X = int(fx) & 255, Y = int(fy) & 255, Z = int(fz) & 255;
    x -= fx;
    y -= fy;
    z -= fz;
    float u = fade(x), v = fade(y), w = fade(z);
    const uint8_t* p = noise.perm;
    int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
    int B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    return lerp(lerp(lerp(grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z), u),
                     lerp(grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z), u), v),
                lerp(lerp(grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1), u),
                     lerp(grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1), u), v),
                w);
}

// Dividing by the summed amplitudes keeps the range the same for any number of octaves; three with
// gain 0.5 are divided by 0.875. At least one octave is needed, or this is zero over zero.
float fbm3(const Noise& noise, float x, float y, float z, int octaves, float lacunarity, float gain)
{
    float sum = 0, amplitude = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * noise3(noise, x, y, z);
        norm += amplitude;
        // Each octave is shifted so that their lattices do not line up at the origin.
        x = x * lacunarity + 17.13f;
        y = y * lacunarity + 3.71f;
        z = z * lacunarity + 9.29f;
        amplitude *= gain;
    }
    return sum / norm;
}

float ridged3(const Noise& noise, float x, float y, float z, int octaves)
{
    float sum = 0, amplitude = 0.5f, weight = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        float n = 1 - std::fabs(noise3(noise, x, y, z));
        // Squares the ridge and scales it by the octave before. A value of 0.6 becomes 0.36 and
        // passes on a weight of 0.72, so fine detail gathers on the ridges and fades in the
        // valleys.
        n *= n * weight;
        weight = clamp01(n * 2);
        sum += n * amplitude;
        norm += amplitude;
        x = x * 2 + 5.3f;
        y = y * 2 + 1.9f;
        z = z * 2 + 7.7f;
        amplitude *= 0.5f;
    }
    return sum / norm;
}

static uint32_t hashCell(uint64_t seed, int x, int y)
{
    // Going through uint32_t gives negative cell numbers a fixed bit pattern. The same seed and
    // cell always produce the same hash, so cells2 need not store its points.
    uint64_t h = seed ^ (uint64_t(uint32_t(x)) * 0x9E3779B1ull) ^ (uint64_t(uint32_t(y)) * 0x85EBCA77C2B2AE63ull);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return uint32_t(h);
}

// Every cell holds one point, placed by the two halves of its hash, and the 3 by 3 cells around
// the position are searched. The id is the hash of the nearest point's cell, so it is constant
// over that point's region.
CellDistance cells2(uint64_t seed, float x, float y)
{
    int cx = int(std::floor(x)), cy = int(std::floor(y));
    CellDistance result{1e9f, 1e9f, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            uint32_t h = hashCell(seed, cx + dx, cy + dy);
            float px = float(cx + dx) + float(h & 0xFFFF) / 65536.0f;
            float py = float(cy + dy) + float(h >> 16) / 65536.0f;
            float d = std::hypot(px - x, py - y);
            if (d < result.nearest) {
                // The old nearest must move down to second before it is overwritten.
                result.second = result.nearest;
                result.nearest = d;
                result.id = h;
            } else if (d < result.second) {
                result.second = d;
            }
        }
    return result;
}

// t is not clamped, so values outside 0 to 1 extrapolate beyond a or b.
Colour mix(Colour a, Colour b, float t) { return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)}; }
Colour scale(Colour c, float s) { return {c.r * s, c.g * s, c.b * s}; }
Colour add(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour mul(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
float clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

// The edges may be given in falling order, which turns the ramp round: edges 0.06 and 0 with x =
// 0.03 give 0.5. They must differ, as their difference is the divisor.
float smoothstep(float edge0, float edge1, float x)
{
    float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

Colour cosinePalette(float t, Colour a, Colour b, Colour c, Colour d)
{
    const float tau = 6.28318530718f;
    return {a.r + b.r * std::cos(tau * (c.r * t + d.r)), a.g + b.g * std::cos(tau * (c.g * t + d.g)),
            a.b + b.b * std::cos(tau * (c.b * t + d.b))};
}

Colour gradient(const Colour* stops, int count, float t)
{
    t = clamp01(t) * float(count - 1);
    // Needs at least two stops. The limit handles t = 1: with five stops t becomes 4, i stays 3
    // and the fraction is 1, which gives the last stop instead of reading past it.
    int i = std::min(int(t), count - 2);
    return mix(stops[i], stops[i + 1], t - float(i));
}

Colour sampleBilinear(const Canvas& canvas, float x, float y)
{
    x = std::clamp(x, 0.0f, float(canvas.width - 1));
    y = std::clamp(y, 0.0f, float(canvas.height - 1));
    // Stopping at the last but one column lets the final column be reached with a fraction of 1.
    // On a canvas one pixel wide both columns become 0.
    int x0 = std::min(int(x), canvas.width - 2 < 0 ? 0 : canvas.width - 2);
    int y0 = std::min(int(y), canvas.height - 2 < 0 ? 0 : canvas.height - 2);
    int x1 = std::min(x0 + 1, canvas.width - 1), y1 = std::min(y0 + 1, canvas.height - 1);
    float fx = x - float(x0), fy = y - float(y0);
    Colour top = mix(at(canvas, x0, y0), at(canvas, x1, y0), fx);
    Colour bottom = mix(at(canvas, x0, y1), at(canvas, x1, y1), fx);
    return mix(top, bottom, fy);
}

Canvas resizeCanvas(const Canvas& canvas, int width, int height)
{
    Canvas out = makeCanvas(width, height);
    float sx = float(canvas.width) / float(width), sy = float(canvas.height) / float(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (sx <= 1 && sy <= 1) {
                // The half-pixel shifts line up pixel centres. When doubling, targets 0 and 1 read
                // source positions -0.25 and 0.25, and the first is clamped to the edge.
                at(out, x, y) = sampleBilinear(canvas, (float(x) + 0.5f) * sx - 0.5f, (float(y) + 0.5f) * sy - 0.5f);
                continue;
            }
            // Shrinking: the average of the source pixels under the target pixel.
            int x0 = int(float(x) * sx), x1 = std::max(x0 + 1, int(float(x + 1) * sx));
            // Neighbouring boxes share their borders: five rows shrunk to two take rows 0 to 1 and
            // 2 to 4. The lower limit of one row matters when only the other axis shrinks.
            int y0 = int(float(y) * sy), y1 = std::max(y0 + 1, int(float(y + 1) * sy));
            Colour sum;
            for (int v = y0; v < y1 && v < canvas.height; ++v)
                for (int u = x0; u < x1 && u < canvas.width; ++u)
                    sum = add(sum, at(canvas, u, v));
            at(out, x, y) = scale(sum, 1.0f / float((x1 - x0) * (y1 - y0)));
        }
    return out;
}

// A running sum makes the cost independent of the radius: each step drops one pixel and takes in
// the next. Positions beyond the ends repeat the end pixel. The swap leaves the result in line, so
// tmp must have the same length.
static void boxPass(std::vector<Colour>& line, std::vector<Colour>& tmp, int radius)
{
    int n = int(line.size());
    Colour sum;
    for (int i = -radius; i <= radius; ++i)
        sum = add(sum, line[std::clamp(i, 0, n - 1)]);
    float inv = 1.0f / float(2 * radius + 1);
    for (int i = 0; i < n; ++i) {
        tmp[i] = scale(sum, inv);
        Colour leaving = line[std::clamp(i - radius, 0, n - 1)];
        Colour entering = line[std::clamp(i + radius + 1, 0, n - 1)];
        sum = add(sum, {entering.r - leaving.r, entering.g - leaving.g, entering.b - leaving.b});
    }
    line.swap(tmp);
}

// Blurs rows, then columns. Three box passes come close to a Gaussian, and light spreads up to
// three radii each way.
void blurCanvas(Canvas& canvas, int radius)
{
    if (radius <= 0)
        return;
    std::vector<Colour> line, tmp;
    line.resize(canvas.width);
    tmp.resize(canvas.width);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x)
            line[x] = at(canvas, x, y);
        for (int pass = 0; pass < 3; ++pass)
            boxPass(line, tmp, radius);
        for (int x = 0; x < canvas.width; ++x)
            at(canvas, x, y) = line[x];
    }
    line.resize(canvas.height);
    tmp.resize(canvas.height);
    for (int x = 0; x < canvas.width; ++x) {
        for (int y = 0; y < canvas.height; ++y)
            line[y] = at(canvas, x, y);
        for (int pass = 0; pass < 3; ++pass)
            boxPass(line, tmp, radius);
        for (int y = 0; y < canvas.height; ++y)
            at(canvas, x, y) = line[y];
    }
}

void addGlow(Canvas& canvas, float cx, float cy, float radius, Colour colour)
{
    // Light is cut off at three radii, where the falloff is down to about 0.0015, against 1.08 in
    // the centre. A glow wholly off the canvas leaves an empty range. The radius must be above
    // zero.
    int x0 = std::max(0, int(cx - radius * 3)), x1 = std::min(canvas.width - 1, int(cx + radius * 3));
    int y0 = std::max(0, int(cy - radius * 3)), y1 = std::min(canvas.height - 1, int(cy + radius * 3));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float dx = (float(x) - cx) / radius, dy = (float(y) - cy) / radius;
            float d2 = dx * dx + dy * dy;
            float w = std::exp(-d2 * 2.0f) + 0.08f / (1.0f + d2 * 6.0f);
            at(canvas, x, y) = add(at(canvas, x, y), scale(colour, w));
        }
}

void addStars(Canvas& canvas, Rng& rng, int count, float brightness)
{
    for (int i = 0; i < count; ++i) {
        float x = float(nextRange(rng, 0, canvas.width)), y = float(nextRange(rng, 0, canvas.height));
        // The sixth power makes most stars faint: a draw of 0.5 gives only 0.016, and the fixed
        // 0.25 added below keeps those visible.
        float b = float(std::pow(nextUnit(rng), 6.0)) * brightness;
        float tint = float(nextUnit(rng));
        Colour c = tint < 0.3f ? Colour{1.0f, 0.85f, 0.7f} : (tint < 0.6f ? Colour{0.75f, 0.85f, 1.0f} : Colour{1, 1, 1});
        float radius = 0.6f + b * 1.2f;
        addGlow(canvas, x, y, radius, scale(c, 0.25f + b));
    }
}

std::vector<uint8_t> toRgb8(const Canvas& canvas)
{
    static const float bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint8_t> out(size_t(canvas.width) * canvas.height * 3);
    size_t i = 0;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const Colour& c = at(canvas, x, y);
            // Ordered dithering: the threshold runs from 1/32 to 31/32 over each 4 by 4 block, so
            // a level of 100.3 becomes 101 in 5 of 16 pixels. Being under 1, it leaves pure black
            // at 0 and full white at 255.
            float d = (bayer[y & 3][x & 3] + 0.5f) / 16.0f;
            for (float v : {c.r, c.g, c.b}) {
                float q = std::floor(clamp01(v) * 255.0f + d);
                out[i++] = uint8_t(std::min(q, 255.0f));
            }
        }
    return out;
}
