// The programs' icons: the "a" of the title lettering, light letters with a warm glow over a dark violet
// sky as on the loading picture, on a rounded tile; the game's icon sets a cross-hair ring around it.
#include "icons.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "image_io.h"
#include "lettering.h"

namespace {

// Shapes are drawn at four times the icon's size and averaged down, so that hard inside-or-outside
// tests turn into soft edges.
constexpr int supersampling = 4;
constexpr float tileMargin = 0.04f, cornerRadius = 0.2f;

// Coverage of the rounded tile at (u, v), both 0..1.
float tileCoverage(float u, float v)
{
    // Measures the distance to an inner square of half width 0.26 and compares it with the corner
    // radius. At (0.9, 0.9) both parts are 0.14 and the distance is 0.198, inside; at (0.92, 0.92)
    // it is 0.226, outside.
    float half = 0.5f - tileMargin, inner = half - cornerRadius;
    float dx = std::max(std::fabs(u - 0.5f) - inner, 0.0f), dy = std::max(std::fabs(v - 0.5f) - inner, 0.0f);
    return std::hypot(dx, dy) <= cornerRadius ? 1.0f : 0.0f;
}

// Moves the coverage of a mask so that its bounding box sits in the middle.
void centreMask(Canvas& mask)
{
    // The bounds start inside out, so the first covered pixel sets all four, and right stays -1
    // for an empty mask, which is then left as it is.
    int left = mask.width, right = -1, top = mask.height, bottom = -1;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (at(mask, x, y).r > 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0)
        return;
    // In a mask 64 wide, a letter from 10 to 29 moves by (63 - 29 - 10) / 2 = 12 to 22..41, with
    // 22 free pixels on either side.
    int shiftX = (mask.width - 1 - right - left) / 2, shiftY = (mask.height - 1 - bottom - top) / 2;
    // A second canvas is needed because the old and new places overlap, and copying in place could
    // overwrite pixels still to be read.
    Canvas moved = makeCanvas(mask.width, mask.height);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            at(moved, x + shiftX, y + shiftY) = at(mask, x, y);
    mask = moved;
}

bool drawIcon(int size, bool game, RgbPicture& picture, std::vector<uint8_t>& alpha, std::string& error)
{
    const int big = size * supersampling;
    // The seed is fixed and the noise is read at fractions of the tile, so the icons show the same
    // sky at different sizes.
    Noise n = makeNoise(7);
    Canvas canvas = makeCanvas(big, big), tile = makeCanvas(big, big);
    for (int y = 0; y < big; ++y)
        for (int x = 0; x < big; ++x) {
            float u = (float(x) + 0.5f) / float(big), v = (float(y) + 0.5f) / float(big);
            float gas = fbm3(n, u * 2.0f, v * 2.0f, 0.3f, 5) * 0.5f + 0.5f;
            float glow = std::exp(-((u - 0.5f) * (u - 0.5f) + (v - 0.55f) * (v - 0.55f)) * 9);
            Colour sky = mix(Colour{0.03f, 0.01f, 0.07f}, Colour{0.25f, 0.08f, 0.3f}, std::pow(gas, 2.0f));
            at(canvas, x, y) = add(sky, scale(Colour{1.0f, 0.45f, 0.2f}, glow * 0.3f));
            at(tile, x, y).r = tileCoverage(u, v);
        }

    // Strokes of the light face would be thinner than a pixel in the small sizes.
    TextStyle style{size >= 48 ? FontStyle::sansLight : FontStyle::sans, int(float(big) * (game ? 0.72f : 0.95f))};
    Canvas letter = makeCanvas(big, big);
    // The position is rough, as centreMask corrects it, but the letter must land on the canvas:
    // what is cut off here stays cut.
    if (!drawTextCentred(letter, "a", style, float(big) / 2, float(big) * 0.7f)) {
        error = "cannot open the font " + fontPath(style.font);
        return false;
    }
    // Has to come before the glow, which is made from this mask and would otherwise surround the
    // old place.
    centreMask(letter);
    addGlowingText(canvas, letter, std::max(1, big / 24), {1.0f, 0.5f, 0.2f}, {1.0f, 0.95f, 0.88f});

    if (game) {
        Canvas sight = makeCanvas(big, big);
        // Keeps the ring at least 1.2 final pixels wide: 0.075 of the tile at size 16, while from
        // size 40 up the plain 0.03 is enough.
        float ring = 0.34f, stroke = std::max(0.03f, 1.2f / float(size));
        for (int y = 0; y < big; ++y)
            for (int x = 0; x < big; ++x) {
                float px = (float(x) + 0.5f) / float(big) - 0.5f, py = (float(y) + 0.5f) / float(big) - 0.5f;
                float r = std::hypot(px, py);
                bool onRing = std::fabs(r - ring) < stroke / 2;
                // The ticks run from 0.28 to 0.44 of the tile, just inside its edge at 0.46.
                bool onTick = (std::fabs(px) < stroke / 2 || std::fabs(py) < stroke / 2) && r > ring - 0.06f &&
                              r < ring + 0.1f;
                at(sight, x, y).r = onRing || onTick ? 1.0f : 0.0f;
            }
        addGlowingText(canvas, sight, std::max(1, big / 32), {1.0f, 0.3f, 0.1f}, {1.0f, 0.95f, 0.8f});
    }

    // Colour and coverage are averaged apart. The sky was painted past the rounded edge, so edge
    // pixels keep their full colour and alpha alone fades them.
    Canvas small = resizeCanvas(canvas, size, size), coverage = resizeCanvas(tile, size, size);
    picture.width = picture.height = size;
    picture.rgb = toRgb8(small);
    alpha.resize(size_t(size) * size);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(std::lround(clamp01(coverage.pixels[i].r) * 255));
    return true;
}

// The usual sizes of an icon theme's fixed-size folders.
const int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

bool writeIcons(const std::string& dir, std::string& error)
{
    // The first failure ends the work; icons written before it stay on disk.
    for (int size : iconSizes) {
        std::string folder = dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code failure;
        std::filesystem::create_directories(folder, failure);
        if (failure) {
            error = "cannot make the folder " + folder + ": " + failure.message();
            return false;
        }
        for (bool game : {false, true}) {
            RgbPicture picture;
            std::vector<uint8_t> alpha;
            if (!drawIcon(size, game, picture, alpha, error) ||
                !writePng(folder + (game ? "/afterglow-game.png" : "/afterglow.png"), picture, error, alpha))
                return false;
        }
    }
    return true;
}
