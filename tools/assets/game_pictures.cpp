// The game's pictures: a night facade whose 6 x 3 windows are the grid where monsters appear, a strip of
// instructions below it, 22 monster portraits stacked in one sheet, and a cross-hair drawn additively.
#include <algorithm>
#include <cmath>

#include "content.h"
#include "game/manifest.h"
#include "lettering.h"

namespace {

constexpr float pi = 3.14159265358979f;

// The inside of a lit window, shared by the facade and the portraits so that a monster fading in shows no
// edge against its window. v runs 0 at the top to 1 at the bottom.
Colour windowInterior(float v)
{
    // Squaring v keeps the upper part dark: halfway down (v = 0.5) a quarter of the warm lower
    // colour is mixed in.
    return mix(Colour{0.06f, 0.04f, 0.07f}, Colour{0.2f, 0.11f, 0.07f}, v * v);
}

// Row and column ranges of the facade's window cells: the grid's cells as the picture is drawn on screen
// (lower-left corner at 145 + 83c, 287 - 83r in screen pixels, the picture's top row at screen y 365).
struct Cell {
    int x0, x1, y0, y1;
};
Cell facadeCell(int column, int row)
{
    // Turns the screen's upward y into the picture's downward one. Row 0 gives top = 365 - (287 +
    // 76) = 2 and row 2 gives 168, so the last window ends at 244 of the facade's 250 rows.
    int x0 = 145 + 83 * column, top = 365 - (287 - 83 * row + 76);
    return {x0, x0 + 77, top, top + 76};
}

Canvas greets(uint64_t seed)
{
    const int width = 640, height = 250;
    Noise n = makeNoise(seed);
    Canvas canvas = makeCanvas(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float u = float(x), v = float(y);
            // Stone courses: rows of blocks with staggered joints and a cold moonlit tint.
            int course = y / 12;
            float jointX = std::fmod(u + float(course % 2) * 17, 34.0f);
            float mortar = std::min({smoothstep(0.0f, 1.5f, float(y % 12)), smoothstep(0.0f, 1.5f, jointX), 1.0f});
            float grain = fbm3(n, u * 0.08f, v * 0.08f, 0.5f, 5) * 0.5f + 0.5f;
            Colour stone = mix(Colour{0.12f, 0.12f, 0.2f}, Colour{0.25f, 0.24f, 0.34f}, grain);
            float moon = 0.6f + 0.4f * std::exp(-((u - 600) * (u - 600) + v * v) / 60000.0f);
            at(canvas, x, y) = scale(stone, (0.35f + 0.65f * mortar) * moon);
        }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 6; ++column) {
            Cell cell = facadeCell(column, row);
            for (int y = cell.y0 - 2; y < cell.y1 + 2; ++y)
                for (int x = cell.x0 - 2; x < cell.x1 + 2; ++x) {
                    // at() does not check its indices, so a grid moved towards an edge depends on
                    // this test. With the present constants the frames span x 143 to 638 and y 0
                    // to 245.
                    if (x < 0 || y < 0 || x >= width || y >= height)
                        continue;
                    bool inside = x >= cell.x0 && x < cell.x1 && y >= cell.y0 && y < cell.y1;
                    float v = float(y - cell.y0) / 76.0f;
                    at(canvas, x, y) = inside ? windowInterior(v) : Colour{0.55f, 0.4f, 0.26f};   // wooden frame
                }
        }
    // The sign on the left wall.
    Canvas mask = makeCanvas(width, height);
    drawTextCentred(mask, "after", TextStyle{FontStyle::sansBold, 34, 0}, 70, 70);
    drawTextCentred(mask, "glow", TextStyle{FontStyle::sansBold, 34, 0}, 70, 106);
    addGlowingText(canvas, mask, 5, {1.0f, 0.2f, 0.6f}, {1.0f, 0.75f, 0.9f});
    Canvas small = makeCanvas(width, height);
    drawTextCentred(small, "monster", TextStyle{FontStyle::condensedBold, 17, 2}, 70, 150);
    drawTextCentred(small, "gallery", TextStyle{FontStyle::condensedBold, 17, 2}, 70, 172);
    drawTextCentred(small, "aim low", TextStyle{FontStyle::sans, 12, 2}, 70, 214);
    addGlowingText(canvas, small, 3, {0.2f, 0.8f, 1.0f}, {0.8f, 0.95f, 1.0f});
    return canvas;
}

Canvas instructions()
{
    Canvas canvas = makeCanvas(512, 64, {0.02f, 0.02f, 0.05f});
    for (int x = 0; x < 512; ++x)
        for (int y : {2, 3, 60, 61})
            at(canvas, x, y) = {0.35f, 0.2f, 0.45f};
    Canvas mask = makeCanvas(512, 64);
    const char* text = "CLICK TO SHOOT  \u00b7  ESC TO QUIT";
    TextStyle style{FontStyle::condensedBold, 34, 2};
    // Shrinks the text until 16 pixels or more stay free on each side. The vertical position is
    // worked out afterwards because the ascent depends on the size reached.
    while (textWidth(text, style) > 480)
        --style.pixelSize;
    drawTextCentred(mask, text, style, 256, 32 + textAscent(style) * 0.36f);
    addGlowingText(canvas, mask, 3, {1.0f, 0.35f, 0.2f}, {1.0f, 0.9f, 0.75f});
    return canvas;
}

struct Creature {
    Colour skin, spots, iris;
    // Lengths are fractions of a tile. wobble[k] is the relative height of k + 2 waves around the
    // outline, and phase[k] shifts them.
    float radius, wobble[4], phase[4];
    int eyes, horns;
    bool slit, fangs;
};

// Makes the same calls in the same order on the shared generator for each creature. Adding,
// removing or reordering one changes the later creatures too.
Creature makeCreature(Rng& rng, int index)
{
    static const Colour skins[] = {{0.35f, 0.75f, 0.25f}, {0.6f, 0.3f, 0.8f}, {0.95f, 0.5f, 0.15f}, {0.25f, 0.55f, 0.95f},
                                   {0.9f, 0.25f, 0.3f},   {0.2f, 0.8f, 0.7f}, {0.85f, 0.8f, 0.25f}, {0.75f, 0.45f, 0.6f}};
    Creature c;
    // Stepping by 5 through 8 skins with a jitter of 0 to 2 keeps neighbours different: the next
    // creature's skin lies 3 to 7 places further on. Index 3 picks from 15, 16 and 17, so skin 7,
    // 0 or 1.
    c.skin = skins[(index * 5 + nextInt(rng, 3)) % 8];
    c.spots = scale(c.skin, 0.55f);
    c.iris = skins[nextInt(rng, 8)];
    c.radius = float(nextRange(rng, 0.3, 0.38));
    for (int k = 0; k < 4; ++k) {
        // Finer waves get smaller limits, 0.09 down to 0.0225. Even with all four at their peak
        // the outline stays under 1.2 radii, 0.456 for the largest body, and so inside the tile's
        // sides.
        c.wobble[k] = float(nextRange(rng, 0.0, 0.09)) / float(k + 1);
        c.phase[k] = float(nextRange(rng, 0, 2 * pi));
    }
    c.eyes = 1 + index % 3;
    c.horns = nextInt(rng, 3);
    c.slit = nextUnit(rng) < 0.4;
    c.fangs = nextUnit(rng) < 0.6;
    return c;
}

// One portrait in tile coordinates (x, y in 0..1, y down).
Colour shadeCreature(const Creature& c, const Noise& n, int index, float x, float y)
{
    // Starts from the window's own colour and paints back to front, later layers overwriting
    // earlier ones, so the order of the blocks below decides what covers what.
    Colour colour = windowInterior(y);
    float cx = 0.5f, cy = 0.58f;
    float dx = x - cx, dy = y - cy, angle = std::atan2(dy, dx), r = std::hypot(dx, dy);
    float edge = c.radius;
    // Whole numbers of waves (2 to 5) make the outline meet itself where atan2 jumps from pi to
    // -pi; a fraction would leave a notch there.
    for (int k = 0; k < 4; ++k)
        edge *= 1 + c.wobble[k] * std::sin(float(k + 2) * angle + c.phase[k]);
    // Horns first, so that the body covers their roots.
    for (int h = 0; h < c.horns; ++h) {
        float side = c.horns == 1 ? 0.0f : (h == 0 ? -1.0f : 1.0f);
        float baseX = cx + side * c.radius * 0.55f, baseY = cy - c.radius * 0.75f;
        float t = (baseY - y) / 0.22f;
        // The horn's centre line at height t, bending outwards with the square of t; a single horn
        // has side 0 and stays straight.
        float tipX = baseX + side * 0.08f * t * t;
        if (t > 0 && t < 1 && std::fabs(x - tipX) < 0.045f * (1 - t))
            colour = mix(Colour{0.9f, 0.85f, 0.7f}, Colour{0.5f, 0.4f, 0.3f}, t);
    }
    if (r < edge) {
        // Treats the body as a dome, 1 high at the centre and 0 on the outline. The light comes
        // from the upper left; the centre gets 0.35 + 0.65 * 0.6 = 0.74.
        float depth = std::sqrt(std::max(0.0f, 1 - (r / edge) * (r / edge)));
        float light = 0.35f + 0.65f * std::max(0.0f, (-dx * 0.5f - dy * 0.6f) / edge * 0.8f + depth * 0.6f);
        // The index picks a separate slice of the one noise field, which gives each creature its
        // own spots.
        float spot = smoothstep(0.55f, 0.6f, noise3(n, x * 9, y * 9, float(index)) * 0.5f + 0.5f);
        colour = scale(mix(c.skin, c.spots, spot), light);
        // Mouth: a dark crescent with teeth along its upper lip.
        float mx = dx / (c.radius * 0.6f), my = (dy - c.radius * 0.35f) / (c.radius * 0.3f);
        float mouth = mx * mx + my * my;
        float upper = (dy - c.radius * 0.2f) / (c.radius * 0.3f);
        if (mouth < 1 && mx * mx + upper * upper > 1) {
            colour = Colour{0.15f, 0.02f, 0.04f};
            // mx lies between -1 and 1 here, so adding 10 keeps the operand positive; std::fmod
            // would otherwise give negative phases on the left half. The factor 3 makes six teeth.
            float toothPhase = std::fmod(mx * 3 + 10, 1.0f);
            float toothDepth = c.fangs ? 0.45f : 0.25f;
            float lipY = std::sqrt(std::max(0.0f, 1 - mx * mx));
            // Each tooth is a triangle hanging from the lip, longest at phase 0.5. The crescent is
            // 0.5 deep at its middle in these units, so fangs of 0.45 nearly fill it.
            if (upper - lipY < toothDepth * (1 - std::fabs(toothPhase - 0.5f) * 2))
                colour = Colour{0.95f, 0.93f, 0.85f};
        }
        for (int e = 0; e < c.eyes; ++e) {
            // A lone eye is handled apart because eyes - 1 would be 0. Three eyes land at -0.55, 0
            // and 0.55 radii.
            float ex = cx + (c.eyes == 1 ? 0.0f : (float(e) / float(c.eyes - 1) - 0.5f) * c.radius * 1.1f);
            float ey = cy - c.radius * (c.eyes == 3 && e == 1 ? 0.5f : 0.3f);
            float er = c.radius * (c.eyes == 1 ? 0.38f : 0.24f);
            float ed = std::hypot(x - ex, y - ey) / er;
            if (ed < 1) {
                colour = ed > 0.92f ? Colour{0.1f, 0.05f, 0.05f} : Colour{0.95f, 0.95f, 0.9f};
                float px = (x - ex) / er, py = (y - ey) / er;
                float iris = std::hypot(px, py);
                if (iris < 0.55f)
                    colour = scale(c.iris, 0.7f + 0.3f * (1 - iris));
                bool pupil = c.slit ? (std::fabs(px) < 0.12f && iris < 0.5f) : iris < 0.25f;
                if (pupil)
                    colour = Colour{0.02f, 0.02f, 0.02f};
                if (std::hypot(px + 0.2f, py + 0.22f) < 0.12f)
                    colour = Colour{1, 1, 1};
            }
        }
    }
    return colour;
}

Canvas portraits(uint64_t seed)
{
    // The tile size must stay equal to facadeCell's 77 x 76 windows. The ss * ss = 16 samples a
    // pixel smooth the hard edges that shadeCreature draws.
    const int tileW = 77, tileH = 76, tiles = 22, ss = 4;
    Noise n = makeNoise(seed);
    Rng rng{seed};
    Canvas sheet = makeCanvas(tileW, tileH * tiles);
    for (int k = 0; k < tiles; ++k) {
        Creature creature = makeCreature(rng, k);
        for (int y = 0; y < tileH; ++y)
            for (int x = 0; x < tileW; ++x) {
                Colour sum;
                for (int sy = 0; sy < ss; ++sy)
                    for (int sx = 0; sx < ss; ++sx)
                        sum = add(sum, shadeCreature(creature, n, k, (float(x) + (float(sx) + 0.5f) / ss) / tileW,
                                                     (float(y) + (float(sy) + 0.5f) / ss) / tileH));
                at(sheet, x, k * tileH + y) = scale(sum, 1.0f / float(ss * ss));
            }
    }
    return sheet;
}

// Black where nothing is drawn, so that additive drawing leaves the screen alone there.
Canvas crossHair()
{
    const int width = 43, height = 36, ss = 4;
    Canvas canvas = makeCanvas(width, height);
    const float cx = 21.5f, cy = 18.0f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum = 0, glow = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    float px = float(x) + (float(sx) + 0.5f) / ss - cx, py = float(y) + (float(sy) + 0.5f) / ss - cy;
                    float r = std::hypot(px, py);
                    bool ring = std::fabs(r - 12.5f) < 1.1f;
                    bool ticks = (std::fabs(px) < 0.8f && std::fabs(py) > 6 && std::fabs(py) < 17) ||
                                 (std::fabs(py) < 0.8f && std::fabs(px) > 6 && std::fabs(px) < 20);
                    bool dot = r < 1.5f;
                    sum += (ring || ticks || dot) ? 1.0f : 0.0f;
                    glow += std::exp(-std::fabs(r - 12.5f) * 0.8f) * 0.25f;
                }
            float a = sum / float(ss * ss), g = glow / float(ss * ss);
            // Weighting the glow by 1 - a fades it out under the drawn shape, so full coverage
            // shows the pale colour alone.
            at(canvas, x, y) = add(scale(Colour{1.0f, 0.95f, 0.8f}, a), scale(Colour{1.0f, 0.3f, 0.1f}, g * (1 - a)));
        }
    return canvas;
}

}  // namespace

void generateGamePictures(const ContentOptions& options, std::vector<ContentEntry>& out)
{
    // Leaves a gap of 1000 between neighbouring content seeds: seed 1 gives 1301 for the facade
    // and 1302 for the portraits. The other two pictures do not depend on it.
    uint64_t seed = options.seed * 1000 + 300;
    addPictureEntry(out, options, greetsEntry, greets(seed + 1), 90);
    // monstersEntry carries the strip of instructions; the portraits go into photosEntry.
    addPictureEntry(out, options, monstersEntry, instructions(), 92);
    addPictureEntry(out, options, photosEntry, portraits(seed + 2), 92);
    addPictureEntry(out, options, mouseEntry, crossHair(), 95);
}
