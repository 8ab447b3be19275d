// Part one's pictures: the sphere backdrops, the ship's chrome map, the city's facades and the loading
// picture. The backdrop spheres of the first two scenes are drawn additively three deep, so those maps are
// mostly dark with bright structure; the third scene's sphere is opaque and carries a full sky.
#include <cmath>

#include "content.h"
#include "demo/manifest.h"
#include "lettering.h"
#include "sphere_maps.h"

namespace {

// Twice as wide as high, so gridSphere's 32 by 16 cells are each 32 texels square. The texel
// distances there depend on this ratio and on the line counts.
constexpr int sphereWidth = 1024, sphereHeight = 512;

// Gas clouds by domain warping: one noise field bends the coordinates at which a second is read,
// which draws the gas into filaments. The bending values also choose the tint, so colour follows
// the shape of the clouds.
Canvas nebula(uint64_t seed)
{
    Noise n = makeNoise(seed), warp = makeNoise(seed + 7);
    return makeSphereMap(sphereWidth, sphereHeight, [&](Vec3 d) {
        Vec3 p = d * 1.8f;
        // The second lookup is shifted so that qy does not simply repeat qx.
        float qx = fbm3(warp, p.x, p.y, p.z, 4), qy = fbm3(warp, p.x + 5.2f, p.y + 1.3f, p.z + 2.8f, 4);
        float gas = fbm3(n, p.x + 2.2f * qx, p.y + 2.2f * qy, p.z - 1.7f * qx, 6) * 0.5f + 0.5f;
        float lanes = smoothstep(0.35f, 0.7f, fbm3(n, p.x * 2.3f + 9, p.y * 2.3f, p.z * 2.3f, 5) * 0.5f + 0.5f);
        // Gas below 0.32 gives nothing at all, which keeps much of the map dark. The lanes only
        // dim what is left: gas of 0.55 comes to 0.38 where lanes is 1 and to 0.13 where it is 0.
        float density = std::pow(smoothstep(0.32f, 0.78f, gas), 1.4f) * (0.35f + 0.65f * lanes);
        Colour blue{0.10f, 0.22f, 0.65f}, magenta{0.75f, 0.16f, 0.55f}, teal{0.1f, 0.65f, 0.7f};
        Colour tint = mix(mix(blue, magenta, smoothstep(-0.3f, 0.4f, qx)), teal, smoothstep(0.1f, 0.6f, qy));
        Colour light = scale(tint, density * 0.9f);
        // The cube keeps this whitening to the densest cores: a density of 1 adds 0.5 of it, a
        // density of 0.5 only 0.06.
        light = add(light, scale(Colour{1.0f, 0.9f, 0.85f}, std::pow(density, 3.0f) * 0.5f));
        return add(light, sphereStars(seed, d, 140, 0.22f, 0.012f));
    });
}

// Works in two passes: haze and stars by direction, then the grid added texel by texel, since its
// line widths are measured in texels of the finished map.
Canvas gridSphere(uint64_t seed)
{
    Noise n = makeNoise(seed);
    Canvas canvas = makeSphereMap(sphereWidth, sphereHeight, [&](Vec3 d) {
        float haze = fbm3(n, d.x * 2, d.y * 2, d.z * 2, 5) * 0.5f + 0.5f;
        return add(scale(Colour{0.02f, 0.1f, 0.2f}, haze * haze), sphereStars(seed + 3, d, 110, 0.2f, 0.01f));
    });
    // Lines of longitude and latitude, each line fading in and out along its length.
    const int lons = 32, lats = 16;
    for (int y = 0; y < sphereHeight; ++y)
        for (int x = 0; x < sphereWidth; ++x) {
            float fx = (float(x) + 0.5f) / sphereWidth * lons, fy = (float(y) + 0.5f) / sphereHeight * lats;
            float dx = std::fabs(fx - std::round(fx)) * sphereWidth / lons;
            float dy = std::fabs(fy - std::round(fy)) * sphereHeight / lats;
            Vec3 d = sphereDirection(x, y, sphereWidth, sphereHeight);
            // The noise is read by direction, not by texel, so the fading has no break where the
            // map's left and right edges meet.
            float pulse = smoothstep(-0.1f, 0.5f, noise3(n, d.x * 3 + 4, d.y * 3, d.z * 3));
            // Three falloffs: a core about a texel wide, a broad faint glow, and a node that needs
            // both distances small and so appears only at crossings.
            float line = std::exp(-dx * dx * 0.7f) + std::exp(-dy * dy * 0.7f);
            float glow = 0.25f * (std::exp(-dx * 0.25f) + std::exp(-dy * 0.25f));
            float node = std::exp(-(dx * dx + dy * dy) * 0.08f);
            Colour cyan{0.2f, 0.8f, 1.0f};
            at(canvas, x, y) = add(at(canvas, x, y), scale(cyan, (line * 0.6f + glow * 0.35f + node * 0.9f) * pulse));
        }
    return canvas;
}

Canvas aurora(uint64_t seed)
{
    Noise n = makeNoise(seed), m = makeNoise(seed + 11);
    return makeSphereMap(sphereWidth, sphereHeight, [&](Vec3 d) {
        // Curtains: thin bands where a slow field crosses zero, streaked along the sphere's axis.
        float field = fbm3(n, d.x * 1.4f, d.y * 1.4f, d.z * 0.6f, 4);
        // The same zero crossing gives a thin bright edge and a broad veil: at a field of 0.05,
        // sharp has dropped to about 0.11 while wide is still 0.84.
        float sharp = std::exp(-field * field * 900.0f), wide = std::exp(-field * field * 70.0f);
        // The field changes about ten times more slowly along z than across it, and that stretches
        // the noise into streaks.
        float streaks = 0.5f + 0.5f * noise3(m, d.x * 16, d.y * 16, d.z * 1.5f);
        float band = sharp * (0.6f + 0.4f * streaks) + wide * streaks * streaks * 0.45f;
        float hue = fbm3(m, d.x * 2 + 3, d.y * 2, d.z * 2, 3) * 0.5f + 0.5f;
        Colour green{0.2f, 1.0f, 0.55f}, violet{0.65f, 0.25f, 1.0f};
        Colour light = scale(mix(green, violet, smoothstep(0.35f, 0.65f, hue)), band * 0.8f);
        // Cubing leaves the dust faint except at its peaks, so the spaces between curtains stay
        // dark.
        float dust = std::pow(fbm3(m, d.x * 3, d.y * 3, d.z * 3, 5) * 0.5f + 0.5f, 3.0f);
        light = add(light, scale(Colour{0.25f, 0.1f, 0.35f}, dust * 0.6f));
        return add(light, sphereStars(seed + 5, d, 150, 0.2f, 0.01f));
    });
}

// Unlike the additive maps, this one colours the whole sphere: gas and height together pick a
// place along the stops, from dark violet to pale gold.
Canvas deepSky(uint64_t seed)
{
    Noise n = makeNoise(seed), warp = makeNoise(seed + 3);
    const Colour stops[] = {{0.05f, 0.02f, 0.12f}, {0.22f, 0.05f, 0.32f}, {0.72f, 0.2f, 0.3f},
                            {1.0f, 0.55f, 0.25f}, {1.0f, 0.88f, 0.6f}};
    return makeSphereMap(sphereWidth, sphereHeight, [&](Vec3 d) {
        Vec3 p = d * 1.5f;
        float w = fbm3(warp, p.x, p.y, p.z, 4);
        float gas = fbm3(n, p.x + w * 1.8f, p.y - w, p.z + w * 1.2f, 7) * 0.5f + 0.5f;
        float band = 0.5f + 0.5f * d.y;
        // The inner clamp must come before the power: gas of 0.2 at the bottom of the sphere gives
        // -0.17, and a negative number to the power 1.5 is NaN. Gas of 0.5 at mid height gives
        // 0.355, then 0.21.
        Colour sky = gradient(stops, 5, clamp01(std::pow(clamp01(gas * 1.25f + band * 0.3f - 0.42f), 1.5f)));
        float dark = smoothstep(0.45f, 0.75f, fbm3(n, p.x * 2.5f + 7, p.y * 2.5f, p.z * 2.5f, 5) * 0.5f + 0.5f);
        // Dark clouds cover at most three quarters, so some of the sky's colour always remains
        // beneath them.
        sky = mix(sky, Colour{0.03f, 0.01f, 0.08f}, dark * 0.75f);
        return add(sky, sphereStars(seed + 9, d, 160, 0.22f, 0.012f));
    });
}

Canvas plasma(uint64_t seed)
{
    Noise n = makeNoise(seed);
    return makeSphereMap(sphereWidth, sphereHeight, [&](Vec3 d) {
        // Four sines, so v stays within -4 to 4 and the palette is entered between -0.72 and 0.72.
        float v = std::sin(d.x * 7 + 2 * std::sin(d.y * 5)) + std::sin(d.y * 9 - d.z * 4) +
                  std::sin((d.z + d.x) * 6 + 3 * noise3(n, d.x * 2, d.y * 2, d.z * 2)) + std::sin(length(d * 5 - Vec3{1, 2, 3}));
        Colour c = cosinePalette(v * 0.18f, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.1f, 0.2f});
        // The eighth power turns the wave into narrow bright contours of v: halfway up it leaves
        // only 0.004.
        float glow = std::pow(0.5f + 0.5f * std::sin(v * 3.1f), 8.0f);
        return add(scale(mul(c, c), 0.7f), scale(Colour{0.9f, 0.95f, 1.0f}, glow * 0.35f));
    });
}

// A marble of dark stone and gold veins for the sculpture of the third scene.
Canvas marble(uint64_t seed)
{
    Noise n = makeNoise(seed);
    Canvas canvas = makeCanvas(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            float u = float(x) / 512 * 4, v = float(y) / 512 * 4;
            float turbulence = fbm3(n, u, v, 0.5f, 6);
            // The sine is zero wherever the phase is a whole number, and those lines are the
            // veins; the turbulence bends them. The value is 0 in the middle of a vein and 1
            // midway between two.
            float vein = std::fabs(std::sin((u * 1.2f + v * 0.7f + turbulence * 3.5f) * 3.14159f));
            float fine = std::fabs(std::sin((u * 3.1f - v * 1.3f + fbm3(n, u * 2, v * 2, 4.0f, 5) * 4) * 3.14159f));
            Colour stone = mix(Colour{0.04f, 0.05f, 0.12f}, Colour{0.16f, 0.2f, 0.36f}, fbm3(n, u * 3, v * 3, 2, 4) * 0.5f + 0.5f);
            Colour gold{1.0f, 0.75f, 0.32f};
            // High powers thin the veins: at a vein value of 0.1 the main one keeps 0.23 of its
            // gold, and at 0.5 practically none. The bluish sheen below uses the fourth power and
            // so spreads wider around the same lines.
            float main = std::pow(1 - vein, 14.0f), thin = std::pow(1 - fine, 30.0f) * 0.6f;
            at(canvas, x, y) = add(mix(stone, gold, clamp01(main + thin)), scale(Colour{0.3f, 0.5f, 0.9f}, std::pow(1 - vein, 4.0f) * 0.15f));
        }
    return canvas;
}

// The light a chrome surface sees: a warm key light, soft strip lights, a sky above and a dark floor with
// a glowing grid below. y is up, z towards the viewer.
Colour studio(Vec3 r)
{
    Colour light;
    if (r.y >= 0) {
        const Colour stops[] = {{0.85f, 0.9f, 1.0f}, {0.35f, 0.5f, 0.85f}, {0.08f, 0.12f, 0.35f}};
        light = gradient(stops, 3, std::pow(r.y, 0.6f));
    } else {
        float t = -r.y;
        // Starts from the same pale colour as the sky's first stop, so the two halves meet at the
        // horizon without an edge.
        light = mix(Colour{0.85f, 0.9f, 1.0f}, Colour{0.03f, 0.03f, 0.06f}, std::pow(t, 0.3f));
        // Dividing by the downward part finds where the ray meets a flat floor, which gives the
        // grid its perspective. The lower limit of 0.05 keeps the division finite near the
        // horizon, where the lines crowd together and are faded out below.
        float gx = r.x / std::max(t, 0.05f) * 2.0f, gz = r.z / std::max(t, 0.05f) * 2.0f;
        float lx = std::fabs(gx - std::round(gx)), lz = std::fabs(gz - std::round(gz));
        float grid = std::exp(-lx * lx * 400.0f) + std::exp(-lz * lz * 400.0f);
        light = add(light, scale(Colour{0.2f, 0.7f, 1.0f}, grid * 0.6f * smoothstep(0.02f, 0.3f, t)));
    }
    float horizon = std::exp(-r.y * r.y * 60.0f);
    light = add(light, scale(Colour{1.0f, 0.6f, 0.35f}, horizon * 0.6f));
    Vec3 sun = normalise({-0.55f, 0.55f, 0.62f});
    // Without the floor at zero, the even powers below would light a second sun in the opposite
    // direction.
    float s = std::max(0.0f, dot(r, sun));
    light = add(light, scale(Colour{1.0f, 0.92f, 0.8f}, std::pow(s, 300.0f) * 3.0f + std::pow(s, 12.0f) * 0.35f));
    // Two long strip lights high up, the kind of thing that makes chrome read as chrome.
    for (float x0 : {0.45f, 0.7f}) {
        // Edges given from high to low make the step fall: full at x0, nothing 0.06 away. The
        // strips therefore end at 0.51 and begin again at 0.64, with a gap between them.
        float strip = smoothstep(0.06f, 0.0f, std::fabs(r.x - x0)) * smoothstep(0.1f, 0.3f, r.y) * smoothstep(0.95f, 0.8f, r.y);
        light = add(light, scale(Colour{0.95f, 0.97f, 1.0f}, strip * 0.9f));
    }
    return light;
}

// A reflection map of the studio, laid out the way the demo looks it up: texel (u, v) belongs to the
// eye-space normal (2u - 1, 2v - 1), so upward normals sit at the bottom rows of the picture.
Canvas chromeMap()
{
    const int size = 512;
    Canvas canvas = makeCanvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float nx = (float(x) + 0.5f) / size * 2 - 1, ny = (float(y) + 0.5f) / size * 2 - 1;
            float rim = std::sqrt(nx * nx + ny * ny);
            // The corners lie outside the unit disc, where no normal exists. They take the value
            // just inside the rim in the same direction, so lookups at the edge blend with
            // sensible colours.
            if (rim > 0.999f) {
                nx *= 0.999f / rim;
                ny *= 0.999f / rim;
            }
            float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
            // The direction to the viewer, (0, 0, 1), mirrored about the normal. The centre texel
            // looks straight back at the viewer, and a normal tilted 45 degrees up sees straight
            // up.
            Vec3 r{2 * nz * nx, 2 * nz * ny, 2 * nz * nz - 1};
            at(canvas, x, y) = studio(normalise(r));
        }
    return canvas;
}

// Seamless facade: 8 columns by 16 floors of windows per tile, a third of them lit.
Canvas facade(uint64_t seed)
{
    const int size = 512, columns = 8, floors = 16, cellW = size / columns, cellH = size / floors;
    Noise n = makeNoise(seed);
    Rng rng{seed};
    Canvas canvas = makeCanvas(size, size);
    struct Window {
        int kind;
        float level;
    };
    // Chosen before painting, so that all texels of a window agree on its lamp and curtain.
    Window windows[floors][columns];
    for (auto& row : windows)
        for (Window& w : row) {
            double roll = nextUnit(rng);
            // Kind 0 is unlit; 1, 2 and 3 are warm, cool and amber lamps, with chances of 22, 14
            // and 6 in a hundred. The level is drawn for unlit windows too, so changing these
            // thresholds leaves the other windows' draws as they were.
            w.kind = roll < 0.22 ? 1 : roll < 0.36 ? 2 : roll < 0.42 ? 3 : 0;
            w.level = float(nextRange(rng, 0.2, 0.8));
        }
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = float(x) / size, v = float(y) / size;
            // Tileable concrete: four offset copies of the noise blended across the tile.
            auto sample = [&](float a, float b) { return fbm3(n, a * 8, b * 8, 1.5f, 5); };
            // At the left edge the weight is all on sample(u, v), at the right all on sample(u -
            // 1, v), and both read the noise at 0 there, so the tile wraps; v works the same way.
            // Colours carry the plain numbers in r for the sake of mix.
            float grain = mix(Colour{sample(u, v), 0, 0}, Colour{sample(u - 1, v), 0, 0}, u).r * (1 - v) +
                          mix(Colour{sample(u, v - 1), 0, 0}, Colour{sample(u - 1, v - 1), 0, 0}, u).r * v;
            Colour wall = scale(Colour{0.62f, 0.64f, 0.72f}, 0.8f + 0.35f * grain);
            int cx = x / cellW, cy = y / cellH, lx = x % cellW, ly = y % cellH;
            if (ly < 3)
                wall = scale(wall, 0.6f);   // the slab between floors
            // Cells are 64 by 32 texels, so the pane covers columns 8 to 55 and rows 7 to 27. The
            // 8, 7, 16 and 11 used below follow from these margins and must change with them.
            bool inWindow = lx >= 8 && lx < cellW - 8 && ly >= 7 && ly < cellH - 4;
            Colour c = wall;
            if (inWindow) {
                const Window& w = windows[cy][cx];
                float wy = float(ly - 7) / float(cellH - 11);
                if (w.kind == 0) {
                    c = mix(Colour{0.1f, 0.14f, 0.28f}, Colour{0.3f, 0.4f, 0.62f}, wy * 0.7f + 0.15f * grain);
                } else {
                    Colour warm{1.0f, 0.82f, 0.5f}, cool{0.65f, 0.85f, 1.0f}, amber{1.0f, 0.55f, 0.25f};
                    Colour lamp = w.kind == 1 ? warm : w.kind == 2 ? cool : amber;
                    // The level is the share of the pane's width that the curtain dims, from the
                    // left: 0.5 covers columns 8 to 31.
                    float curtain = float(lx - 8) / float(cellW - 16) < w.level ? 0.65f : 1.0f;
                    c = scale(lamp, (0.8f + 0.35f * wy) * curtain * 1.2f);
                }
                if (lx == 8 + (cellW - 16) / 2)
                    c = scale(c, 0.5f);   // mullion
            }
            at(canvas, x, y) = c;
        }
    return canvas;
}

Canvas loadingPicture(uint64_t seed)
{
    Noise n = makeNoise(seed);
    Canvas canvas = makeCanvas(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Both axes are divided by the height so that the clouds are not stretched; u
            // therefore runs to 1.33, and the glow's centre at 0.67, 0.56 is near pixel 320, 270,
            // where the title goes.
            float u = float(x) / 480, v = float(y) / 480;
            float gas = fbm3(n, u * 2.5f, v * 2.5f, 0.3f, 6) * 0.5f + 0.5f;
            // The steeper fall in v makes the glow nearly twice as wide as it is high.
            float glow = std::exp(-((u - 0.67f) * (u - 0.67f) * 3 + (v - 0.56f) * (v - 0.56f) * 10));
            Colour c = mix(Colour{0.01f, 0.01f, 0.04f}, Colour{0.25f, 0.08f, 0.3f}, std::pow(gas, 2.5f));
            at(canvas, x, y) = add(c, scale(Colour{1.0f, 0.45f, 0.2f}, glow * 0.35f * gas));
        }
    Rng rng{seed + 1};
    addStars(canvas, rng, 260, 1.0f);
    TextStyle title{FontStyle::sansLight, 96, 2};
    // The title is drawn alone on an empty canvas, because the glow is made from the letters and
    // must not pick up the background.
    Canvas mask = makeCanvas(640, 480);
    drawTextCentred(mask, "afterglow", title, 320, 270);
    addGlowingText(canvas, mask, 10, {1.0f, 0.5f, 0.2f}, {1.0f, 0.95f, 0.88f});
    // A fresh canvas, since the first still holds the title, which would be painted over again in
    // this colour.
    Canvas small = makeCanvas(640, 480);
    drawTextCentred(small, "loading", TextStyle{FontStyle::sans, 18, 6}, 320, 330);
    compositeMask(canvas, small, {0.75f, 0.7f, 0.8f});
    return canvas;
}

}  // namespace

void generateBackdrops(const ContentOptions& options, std::vector<ContentEntry>& out)
{
    // Leaves room between option seeds: the offsets here and inside the pictures reach 16, so seed
    // 1 uses 1001 to 1016 and seed 2 starts at 2001.
    uint64_t seed = options.seed * 1000;
    addPictureEntry(out, options, loadingPictureEntry, loadingPicture(seed + 1), 92);
    // The chrome map takes no seed and is the same picture for every option seed.
    addPictureEntry(out, options, partOneTextureEntries[shipTexture], chromeMap(), 92);
    addPictureEntry(out, options, partOneTextureEntries[cityTexture], facade(seed + 2), 90);
    addPictureEntry(out, options, partOneTextureEntries[envTexture], nebula(seed + 3), 88);
    addPictureEntry(out, options, partOneTextureEntries[env1Texture], gridSphere(seed + 4), 88);
    addPictureEntry(out, options, partOneTextureEntries[env2Texture], aurora(seed + 5), 88);
    addPictureEntry(out, options, partOneTextureEntries[env3Texture], deepSky(seed + 6), 88);
    addPictureEntry(out, options, partOneTextureEntries[env4Texture], plasma(seed + 7), 88);
    addPictureEntry(out, options, partOneTextureEntries[env5Texture], marble(seed + 8), 90);
}
