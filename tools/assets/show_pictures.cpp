// Part two's pictures: thirteen scenes that the show zooms into, turns and cross-fades, each entering at
// full screen and growing to about twenty times its size, so every one keeps detail at its centre. They are
// 512 x 384, the screen's proportions, and the overlay frame that covers the show's edges.
#include <algorithm>
#include <cmath>
#include <complex>

#include "content.h"
#include "demo/manifest.h"
#include "lettering.h"
#include "sphere_maps.h"

namespace {

// Every picture here is computed from formulas and noise as a canvas of float colours. The scenes
// hand a lambda to one shared sampler, which calls it for each sample with centred coordinates and
// averages the results. A scene's noise is built once before sampling and captured by reference,
// so a colour depends only on position, seed and fixed constants, never on the order of pixels.
// The overlay frame works in pixels of its own 640 x 480 canvas instead. The last function renders
// everything and appends the pictures to the entry list in a fixed order.
constexpr int picWidth = 512, picHeight = 384;
constexpr float pi = 3.14159265358979f;

// Calls shade(X, Y) with X in [-4/3, 4/3] across and Y in [-1, 1] upwards, averaging ss x ss samples.
template <typename Shade>
Canvas renderPicture(int ss, Shade shade)
{
    Canvas canvas = makeCanvas(picWidth, picHeight);
    float inv = 1.0f / float(ss * ss);
    for (int y = 0; y < picHeight; ++y)
        for (int x = 0; x < picWidth; ++x) {
            Colour sum;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    // Samples sit at the centres of their sub-cells, so the grid is even across
                    // pixel borders: with ss = 2, pixel 0 is sampled at 0.25 and 0.75 of its
                    // width.
                    float fx = (float(x) + (float(sx) + 0.5f) / float(ss)) / picWidth;
                    float fy = (float(y) + (float(sy) + 0.5f) / float(ss)) / picHeight;
                    // Row 0 is the top of the canvas, so y is flipped to grow upwards. The 4/3
                    // factor equals 512 / 384, which makes one unit the same number of pixels both
                    // ways and keeps circles round.
                    sum = add(sum, shade((fx * 2 - 1) * (4.0f / 3.0f), 1 - fy * 2));
                }
            at(canvas, x, y) = scale(sum, inv);
        }
    return canvas;
}

// Projects the flat picture onto directions with z = 1, so that the spherical star function can
// serve a plane. At the side edge x = 4/3 gives 0.8 against 1, about 39 degrees off the axis.
Colour starField(uint64_t seed, float x, float y)
{
    Vec3 d = normalise({x * 0.6f, y * 0.6f, 1});
    return sphereStars(seed, d, 260, 0.3f, 0.022f);
}

Canvas nebulaBloom(uint64_t seed)
{
    Noise n = makeNoise(seed), w = makeNoise(seed + 1);
    return renderPicture(1, [&](float x, float y) {
        float r = std::hypot(x, y);
        // qx and qy displace the point at which the gas noise is read, which folds plain noise
        // into filaments. The shift of 3.1 and the different third coordinate keep the two from
        // being equal, which would push everything along one diagonal.
        float qx = fbm3(w, x * 1.5f, y * 1.5f, 0.2f, 5), qy = fbm3(w, x * 1.5f + 3.1f, y * 1.5f, 1.7f, 5);
        float gas = fbm3(n, x * 2 + 2.5f * qx, y * 2 + 2.5f * qy, 0.6f, 7) * 0.5f + 0.5f;
        float core = std::exp(-r * r * 4);
        Colour c = mix(Colour{0.02f, 0.06f, 0.2f}, Colour{0.1f, 0.55f, 0.6f}, smoothstep(0.3f, 0.7f, gas));
        c = mix(c, Colour{0.85f, 0.25f, 0.55f}, smoothstep(0.0f, 0.5f, qx) * smoothstep(0.45f, 0.8f, gas));
        c = scale(c, 0.4f + 1.2f * std::pow(gas, 2.0f));
        // The warm core is added last and peaks at the exact centre, falling to about 2% of that
        // by r = 1.
        c = add(c, scale(Colour{1.0f, 0.8f, 0.55f}, core * (0.6f + 0.8f * gas)));
        return add(c, starField(seed, x, y));
    });
}

// Smooth escape-time colouring of z^2 + c.
float escape(std::complex<double> z, std::complex<double> c, int maxIter)
{
    for (int i = 0; i < maxIter; ++i) {
        z = z * z + c;
        double m = std::norm(z);
        // std::norm is the squared length, so the orbit leaves at |z| > 16. The logarithms remove
        // the jump between counts: leaving at step i with |z| just over 16 gives i + 1 - 2, while
        // just missing it and leaving one step later near 256 gives i + 2 - 3, the same value.
        if (m > 256.0)
            return float(i + 1 - std::log2(std::log2(m) * 0.5));
    }
    // A negative result means the orbit stayed bounded for maxIter steps; the caller must test for
    // it before using the value as a count.
    return -1;
}

Canvas mandelbrotSpiral()
{
    const std::complex<double> centre(-0.743643887037151 + 0.000301, 0.131825904205330 - 0.000594);
    // Half the picture's height in the complex plane, so a pixel is about 0.0000115 wide. Doubles
    // keep rounding errors small over as many as 900 squarings.
    const double radius = 0.0022;
    return renderPicture(2, [&](float x, float y) {
        float t = escape(0, centre + std::complex<double>(x * radius, y * radius), 900);
        // This test must come before the logarithm below, since t = -1 would ask for log(0).
        if (t < 0)
            return Colour{0.01f, 0.0f, 0.03f};
        // The logarithm evens out the colour bands where counts climb steeply: going from t = 99
        // to t = 899 moves s only from about 4.1 to 6.1.
        float s = std::log(t + 1) * 0.9f;
        Colour c = cosinePalette(s, {0.5f, 0.45f, 0.5f}, {0.5f, 0.45f, 0.45f}, {1.0f, 1.0f, 1.0f}, {0.62f, 0.68f, 0.8f});
        return scale(c, smoothstep(0.0f, 8.0f, t));
    });
}

Canvas ringedPlanet(uint64_t seed)
{
    Noise n = makeNoise(seed);
    const Vec3 sun = normalise({-0.6f, 0.45f, 0.65f});
    const float tilt = 0.32f, radius = 0.48f;
    return renderPicture(2, [&](float x, float y) {
        Colour c = add(starField(seed, x, y), scale(Colour{0.1f, 0.05f, 0.2f}, std::exp(-(x * x + y * y) * 0.8f) * 0.4f));
        // Rings lie in a tilted plane; their far half is hidden behind the planet.
        float ry = (y + x * 0.18f) / tilt, ringR = std::hypot(x, ry);
        float ringBands = 0.5f + 0.5f * std::sin(ringR * 90) * std::sin(ringR * 37 + 1);
        // The ring spans radii of about 0.62 to 1.12, the reversed edges making the second step
        // fall. The last factor cuts a gap: at 0.88 both of its steps are 1, leaving 0.2 of the
        // brightness.
        float ringMask = smoothstep(0.62f, 0.66f, ringR) * smoothstep(1.12f, 1.08f, ringR) *
                         (1 - 0.8f * smoothstep(0.86f, 0.87f, ringR) * smoothstep(0.9f, 0.89f, ringR));
        Colour ring = scale(Colour{0.95f, 0.82f, 0.62f}, ringMask * (0.35f + 0.55f * ringBands));
        float d2 = x * x + y * y;
        // Negative ry is the lower, nearer half. The far half is added now and then overwritten by
        // the disc, while the near half has to wait until the disc is drawn.
        bool front = ry < 0;
        if (!front)
            c = add(c, ring);
        if (d2 < radius * radius) {
            float z = std::sqrt(radius * radius - d2);
            // Dividing the point on the sphere by its radius gives a unit vector, which serves
            // both as the surface normal for the light and as the place to read the noise.
            Vec3 p{x / radius, y / radius, z / radius};
            // The noise runs six times faster along y than along x and z, which stretches it into
            // bands; the inner noise bends their edges.
            float bands = fbm3(n, p.x * 1.5f, p.y * 9 + fbm3(n, p.x * 3, p.y * 3, p.z * 3, 4) * 1.2f, p.z * 1.5f, 5);
            Colour surface = mix(Colour{0.75f, 0.5f, 0.32f}, Colour{0.95f, 0.88f, 0.72f}, bands * 0.5f + 0.5f);
            float light = std::max(0.0f, dot(p, sun));
            float limb = std::pow(z / radius, 0.4f);
            // Assigns rather than adds to c, so the stars and the far rings vanish behind the
            // disc. The blue term grows towards the rim, where z nears 0, but only on the lit
            // side.
            c = add(scale(surface, light * limb * 1.1f + 0.02f), scale(Colour{0.3f, 0.55f, 1.0f}, std::pow(1 - z / radius, 3.0f) * light * 0.8f));
            // The rings' shadow across the disc.
            float shadowY = (y + 0.1f + x * 0.18f) / tilt, sr = std::hypot(x, shadowY);
            if (sr > 0.62f && sr < 1.12f && shadowY > 0)
                c = scale(c, 0.55f);
        } else {
            float halo = std::exp(-(std::sqrt(d2) - radius) * 30) * 0.6f;
            c = add(c, scale(Colour{0.35f, 0.6f, 1.0f}, halo));
        }
        // The near ring first dims what lies behind it by up to half, then adds its own light, so
        // it reads as a partly solid band.
        if (front)
            c = add(scale(c, 1 - ringMask * 0.5f), ring);
        return c;
    });
}

Canvas juliaGlow()
{
    const std::complex<double> c(-0.7269, 0.1889);
    return renderPicture(2, [&](float x, float y) {
        std::complex<double> z(x * 0.95, y * 0.95);
        // Keeps the smallest |re * im| along the orbit, which is near zero when the orbit passes
        // close to either axis. escape() returns only a count, so the iteration is done here to
        // gather both.
        float trap = 1e9f;
        int i = 0;
        for (; i < 400 && std::norm(z) < 256; ++i) {
            z = z * z + c;
            trap = std::min(trap, float(std::fabs(z.real() * z.imag())));
        }
        // Points that used all 400 steps must skip the formula: with a squared length below 1 the
        // inner logarithm is negative and the outer one would give NaN.
        float t = i >= 400 ? 0 : float(i + 1 - std::log2(std::log2(std::norm(z)) * 0.5));
        Colour glow = cosinePalette(t * 0.035f, {0.5f, 0.3f, 0.5f}, {0.5f, 0.4f, 0.5f}, {1, 1, 1}, {0.0f, 0.15f, 0.35f});
        float edge = i >= 400 ? 0.0f : smoothstep(2.0f, 60.0f, t);
        Colour inside = scale(Colour{1.0f, 0.6f, 0.25f}, std::exp(-trap * 18) * 1.3f);
        return i >= 400 ? add(Colour{0.03f, 0.0f, 0.06f}, inside) : scale(glow, edge);
    });
}

Canvas mountainsAtDusk(uint64_t seed)
{
    Noise n = makeNoise(seed);
    const Colour sky[] = {{0.05f, 0.05f, 0.2f}, {0.35f, 0.2f, 0.45f}, {0.95f, 0.45f, 0.35f}, {1.0f, 0.8f, 0.5f}};
    return renderPicture(2, [&](float x, float y) {
        Colour c = gradient(sky, 4, 1 - clamp01((y + 0.2f) / 1.2f));
        float sunD = std::hypot(x, y - 0.12f);
        c = add(c, scale(Colour{1.0f, 0.85f, 0.6f}, smoothstep(0.13f, 0.12f, sunD) * 1.2f + std::exp(-sunD * 5) * 0.45f));
        // Layers are painted from far to near and each replaces the colour beneath it, so
        // reversing the loop would let distant ridges cover the close ones.
        for (int layer = 0; layer < 6; ++layer) {
            float depth = float(layer) / 5;   // 0 far, 1 near
            float ridge = ridged3(n, x * (1.2f + depth * 1.5f) + float(layer) * 7, float(layer), 0.5f, 6);
            // Nearer layers start lower and vary more: the base falls from -0.12 to -0.74, and the
            // weight of the ridge noise rises from 0.28 to 0.40.
            float h = -0.12f - depth * 0.62f + ridge * (0.28f + depth * 0.12f);
            if (y < h) {
                Colour haze = mix(Colour{0.9f, 0.55f, 0.5f}, Colour{0.08f, 0.04f, 0.16f}, std::pow(depth, 1.3f));
                // Lights only the top 0.015 below the ridge line, and fades with nearness to
                // nothing on the front layer.
                float rim = smoothstep(h - 0.015f, h, y) * (1 - depth) * 0.4f;
                c = add(haze, scale(Colour{1.0f, 0.7f, 0.5f}, rim));
            }
        }
        return c;
    });
}

Canvas embossedPlasma()
{
    auto field = [](float x, float y) {
        return std::sin(x * 9 + std::sin(y * 6) * 1.5f) + std::sin(y * 10 + std::sin(x * 7)) +
               std::sin(std::hypot(x * 9, y * 9) * 1.4f) + std::sin((x - y) * 8) + 0.5f * std::sin(std::hypot(x - 0.7f, y + 0.3f) * 22);
    };
    const Vec3 light = normalise({-0.5f, 0.6f, 0.6f});
    return renderPicture(1, [&](float x, float y) {
        float f = field(x, y), e = 0.004f;
        // Central differences give the slope of the field, with left minus right so that the
        // normal leans away from the rising side. A slope of 10 along x gives -0.08 * 5 = -0.4
        // before normalising.
        Vec3 normal = normalise({(field(x - e, y) - field(x + e, y)) * 0.02f / e, (field(x, y - e) - field(x, y + e)) * 0.02f / e, 1});
        float diffuse = std::max(0.0f, dot(normal, light));
        // The vector halfway between the light and a viewer straight ahead is compared with the
        // normal; the power of 40 leaves small, sharp highlights.
        float specular = std::pow(std::max(0.0f, dot(normalise(light + Vec3{0, 0, 1}), normal)), 40.0f);
        Colour base = cosinePalette(f * 0.16f, {0.55f, 0.45f, 0.35f}, {0.45f, 0.4f, 0.4f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.1f, 0.25f});
        return add(scale(base, 0.25f + 0.75f * diffuse), scale(Colour{1, 1, 1}, specular * 0.8f));
    });
}

Canvas lightTunnel(uint64_t seed)
{
    Noise n = makeNoise(seed);
    return renderPicture(2, [&](float x, float y) {
        float r = std::hypot(x, y), a = std::atan2(y, x);
        // Distance down the tunnel is the inverse of the radius. The floor of 0.01 avoids dividing
        // by zero at the centre and caps the depth at 35.
        float depth = 0.35f / std::max(r, 0.01f);
        float u = a / pi * 8, v = depth * 4;
        // Distances to the nearest whole u and v, at most 0.5; the glowing seams lie where these
        // are zero. With u running from -8 to 8 there are 16 seams around the wall.
        float gu = std::fabs(u - std::round(u)), gv = std::fabs(v - std::round(v));
        float tile = fbm3(n, std::round(u) * 0.7f, std::round(v) * 0.7f, 0.3f, 2) * 0.5f + 0.5f;
        float edge = std::exp(-gu * gu * 300) + std::exp(-gv * gv * 300);
        Colour wall = mix(Colour{0.1f, 0.05f, 0.3f}, Colour{0.2f, 0.45f, 0.9f}, tile);
        Colour c = add(scale(wall, 0.6f), scale(Colour{0.4f, 0.9f, 1.0f}, edge * 0.8f));
        // Fog darkens the centre, where the seams crowd together more tightly than the samples can
        // resolve; the light at the end is added after it and so is not dimmed.
        float fog = std::exp(-depth * 0.35f);
        c = scale(c, fog);
        float endLight = std::exp(-r * r * 60) * 1.6f + std::exp(-r * 7) * 0.35f;
        return add(c, scale(Colour{1.0f, 0.9f, 0.75f}, endLight));
    });
}

Canvas roseWindow(uint64_t seed)
{
    return renderPicture(2, [&](float x, float y) {
        float r = std::hypot(x, y), a = std::atan2(y, x);
        const int petals = 12;
        float seg = 2 * pi / petals;
        // Folds the circle into 12 mirrored wedges of 30 degrees. With a + pi at 20 degrees, 35
        // mod 30 - 15 is -10; at 40 degrees, 55 mod 30 - 15 is 10, so both read the pattern at 10.
        // Adding pi keeps the argument of fmod from going negative.
        float folded = std::fabs(std::fmod(a + pi + seg * 0.5f, seg) - seg * 0.5f);
        float px = r * std::cos(folded) * 7, py = r * std::sin(folded) * 7;
        CellDistance cell = cells2(seed, px, py);
        // The two distances are equal on the border between cells, so their difference is zero
        // there and the glass goes black as a lead line.
        float lead = smoothstep(0.02f, 0.09f, cell.second - cell.nearest);
        const Colour jewels[] = {{0.9f, 0.1f, 0.15f}, {0.1f, 0.3f, 0.9f}, {0.95f, 0.7f, 0.1f}, {0.1f, 0.65f, 0.35f},
                                 {0.55f, 0.15f, 0.8f}, {0.1f, 0.7f, 0.85f}};
        Colour glass = jewels[cell.id % 6];
        // Brightness comes from bits 8 to 15 of the cell's id, so the whole pane has one shade
        // between 0.55 and 1.
        float shade = 0.55f + 0.45f * float((cell.id >> 8) & 255) / 255.0f;
        float backlight = 0.5f + 0.9f * std::exp(-r * r * 3);
        Colour c = scale(glass, lead * shade * backlight);
        float rim = smoothstep(0.95f, 0.98f, r);
        return add(scale(c, 1 - rim), scale(Colour{0.05f, 0.04f, 0.03f}, rim));
    });
}

Canvas solarCorona(uint64_t seed)
{
    Noise n = makeNoise(seed);
    const float radius = 0.42f;
    return renderPicture(1, [&](float x, float y) {
        float r = std::hypot(x, y), a = std::atan2(y, x);
        if (r < radius) {
            float z = std::sqrt(radius * radius - r * r) / radius;
            CellDistance g = cells2(seed, x * 40, y * 40);
            float granules = smoothstep(0.0f, 0.35f, g.second - g.nearest);
            float spots = smoothstep(0.55f, 0.75f, fbm3(n, x * 6, y * 6, 3, 4) * 0.5f + 0.5f);
            Colour c = mix(Colour{1.0f, 0.45f, 0.1f}, Colour{1.0f, 0.9f, 0.6f}, granules * 0.6f + z * 0.4f);
            return scale(c, (0.55f + 0.45f * std::pow(z, 0.6f)) * (1 - spots * 0.6f));
        }
        // The angle is fed to the noise as a point on a circle, since using it directly would
        // leave a seam at the left, where atan2 jumps from pi to -pi.
        float rays = fbm3(n, std::cos(a) * 3, std::sin(a) * 3, r * 1.5f, 5) * 0.5f + 0.5f;
        // Strong rays also fade more slowly: 0.2 outside the disc the exponential is about 0.30
        // for rays = 0 and 0.61 for rays = 1.
        float corona = std::exp(-(r - radius) * (6 - rays * 3.5f)) * (0.4f + rays);
        float prominence = smoothstep(0.6f, 0.8f, fbm3(n, std::cos(a) * 9, std::sin(a) * 9, r * 12, 4) * 0.5f + 0.5f) *
                           std::exp(-(r - radius) * 25);
        return add(add(scale(Colour{1.0f, 0.55f, 0.2f}, corona * 0.9f), scale(Colour{1.0f, 0.3f, 0.15f}, prominence * 1.5f)),
                   scale(starField(seed, x, y), 0.5f));
    });
}

Colour auroraSky(const Noise& n, uint64_t seed, float x, float y)
{
    Colour c = mix(Colour{0.0f, 0.03f, 0.08f}, Colour{0.02f, 0.1f, 0.18f}, clamp01(1 - y));
    float field = fbm3(n, x * 1.2f, y * 0.3f, 0.4f, 4) - (y - 0.35f) * 0.5f;
    // The curtain glows along the line where the field crosses zero and fades on both sides; a
    // field of 0.1 leaves about 30%.
    float curtain = std::exp(-field * field * 120) * smoothstep(-0.2f, 0.3f, y);
    // Noise that changes twenty times faster across than upwards gives the curtain its vertical
    // streaks.
    float rays = 0.6f + 0.4f * noise3(n, x * 30, y * 1.5f, 2);
    c = add(c, scale(mix(Colour{0.15f, 1.0f, 0.5f}, Colour{0.6f, 0.3f, 1.0f}, smoothstep(0.2f, 0.9f, y)), curtain * rays));
    return add(c, starField(seed, x, y));
}

Canvas auroraLake(uint64_t seed)
{
    Noise n = makeNoise(seed);
    return renderPicture(2, [&](float x, float y) {
        const float shore = -0.28f;
        float ridge = shore + 0.05f + ridged3(n, x * 1.7f + 3, 1, 0.2f, 5) * 0.35f;
        if (y > shore) {
            if (y < ridge)
                return scale(Colour{0.02f, 0.04f, 0.07f}, 1 + 2 * smoothstep(ridge - 0.03f, ridge, y));
            return auroraSky(n, seed, x, y);
        }
        // The lake mirrors the sky and the hills, broken by small waves.
        float ripple = noise3(n, x * 5, (y - shore) * 60, 7) * 0.012f * (shore - y + 0.1f) * 8;
        // Reflects the height about the shore: y = -0.5 looks up at -0.06, before the ripple
        // shifts it. The ridge depends on x alone, so the height found above serves for the
        // mirrored hills too.
        float my = 2 * shore - y + ripple;
        Colour mirrored = my < ridge ? Colour{0.02f, 0.04f, 0.07f} : auroraSky(n, seed, x + ripple, my);
        return scale(mirrored, 0.6f);
    });
}

Canvas mandala(uint64_t seed)
{
    Noise n = makeNoise(seed);
    return renderPicture(2, [&](float x, float y) {
        float r = std::hypot(x, y), a = std::atan2(y, x);
        const int folds = 16;
        float seg = 2 * pi / folds;
        float folded = std::fabs(std::fmod(a + pi + seg * 0.5f, seg) - seg * 0.5f);
        float px = r * std::cos(folded), py = r * std::sin(folded);
        // The noise is read at the folded point, which repeats it in 16 mirrored wedges; the sine
        // depends on the unfolded radius, bent by noise from the same folded point.
        float pattern = fbm3(n, px * 7, py * 7, 1.2f, 5) * 1.6f + 0.2f * std::sin(r * 40 - fbm3(n, px * 2, py * 2, 0, 3) * 6);
        Colour c = cosinePalette(pattern * 0.5f + r * 0.6f, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 0.5f}, {0.8f, 0.9f, 0.3f});
        // The high power narrows each cosine peak to a thin ring, one every 2 * pi / 26, about
        // 0.24.
        float rings = std::pow(0.5f + 0.5f * std::cos(r * 26), 30.0f);
        c = add(scale(c, 0.9f), scale(Colour{1.0f, 0.85f, 0.5f}, rings * 0.6f));
        return scale(c, 0.35f + 0.65f * smoothstep(1.6f, 0.2f, r) + 0.4f * std::exp(-r * r * 40));
    });
}

Canvas moonlitSea(uint64_t seed)
{
    Noise n = makeNoise(seed);
    const float horizon = -0.15f;
    return renderPicture(2, [&](float x, float y) {
        if (y > horizon) {
            Colour c = mix(Colour{0.08f, 0.12f, 0.25f}, Colour{0.01f, 0.02f, 0.07f}, clamp01((y - horizon) * 0.9f));
            float moonD = std::hypot(x, y - 0.22f);
            // Returns at once, so glow, clouds and stars are not laid over the moon's disc.
            if (moonD < 0.17f) {
                float crater = fbm3(n, x * 14, y * 14, 5, 4);
                return scale(Colour{0.95f, 0.93f, 0.85f}, 0.85f + 0.2f * crater);
            }
            c = add(c, scale(Colour{0.6f, 0.7f, 0.9f}, std::exp(-(moonD - 0.17f) * 6) * 0.5f));
            float cloud = smoothstep(0.1f, 0.5f, fbm3(n, x * 1.5f, y * 5, 2, 5));
            c = mix(c, Colour{0.3f, 0.33f, 0.42f}, cloud * 0.7f);
            return add(c, starField(seed, x, y));
        }
        float depth = horizon - y;
        // Dividing by depth packs the waves together towards the horizon. The added 0.05 keeps
        // this finite there: the x factor is 160 at the horizon and about 9 at the bottom edge.
        float waves = noise3(n, x * 8 / (depth + 0.05f), 1 / (depth + 0.05f) * 3, 0) * 0.5f + 0.5f;
        Colour water = mix(Colour{0.05f, 0.08f, 0.16f}, Colour{0.01f, 0.02f, 0.05f}, clamp01(depth * 1.5f));
        float path = std::exp(-x * x / (0.01f + depth * 0.06f));
        // The sixth power keeps only the wave crests bright: 0.5 drops to about 0.016, while 0.9
        // keeps 0.53.
        float glitter = std::pow(waves, 6.0f) * path * 2.5f;
        return add(water, scale(Colour{0.95f, 0.93f, 0.85f}, glitter + path * 0.1f));
    });
}

Canvas afterglowSunset(uint64_t seed)
{
    Noise n = makeNoise(seed);
    const Colour sky[] = {{0.08f, 0.06f, 0.25f}, {0.45f, 0.15f, 0.4f}, {0.95f, 0.35f, 0.25f}, {1.0f, 0.75f, 0.4f}};
    const float horizon = -0.3f;
    return renderPicture(2, [&](float x, float y) {
        auto skyAt = [&](float sx, float sy) {
            Colour c = gradient(sky, 4, 1 - clamp01((sy - horizon) / 1.3f));
            // The sun's centre lies 0.02 below the horizon, so a little less than half of its disc
            // shows.
            float sunD = std::hypot(sx, sy - horizon + 0.02f);
            c = add(c, scale(Colour{1.0f, 0.9f, 0.65f}, smoothstep(0.11f, 0.1f, sunD) * 1.5f + std::exp(-sunD * 3.5f) * 0.5f));
            float cloud = smoothstep(0.05f, 0.45f, fbm3(n, sx * 2, (sy - horizon) * 6, 1, 6));
            Colour lit = mix(Colour{1.0f, 0.55f, 0.3f}, Colour{0.35f, 0.12f, 0.3f}, clamp01((sy - horizon) * 1.5f));
            return mix(c, lit, cloud * 0.85f);
        };
        if (y > horizon) {
            // A distant skyline against the sun.
            float block = std::floor(x * 22);
            // One noise value per block of 1/22 units, nearly 9 pixels, gives flat roofs. Towards
            // the sides the buildings shrink to a strip of 0.03.
            float height = horizon + 0.03f + 0.09f * (0.5f + 0.5f * noise3(n, block * 0.7f, 3, 3)) * smoothstep(1.4f, 0.2f, std::fabs(x));
            if (y < height)
                return Colour{0.06f, 0.03f, 0.08f};
            return skyAt(x, y);
        }
        float depth = horizon - y;
        float ripple = noise3(n, x * 6, depth * 70, 9) * 0.015f;
        // The absolute value keeps the mirrored height at or above the horizon. Calling skyAt
        // directly leaves the skyline out of the reflection.
        return scale(skyAt(x + ripple, horizon + depth * 0.9f + std::fabs(ripple)), 0.55f);
    });
}

// The overlay: a dark window with a bright bevelled frame; the show sees through the black middle, and the
// frame's first pass casts a drop shadow onto it.
Canvas screenFrame(uint64_t seed)
{
    Noise n = makeNoise(seed);
    Canvas canvas = makeCanvas(640, 480);
    const float left = 34, right = 606, top = 30, bottom = 440, corner = 26;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float qx = std::max({left + corner - px, px - (right - corner), 0.0f});
            float qy = std::max({top + corner - py, py - (bottom - corner), 0.0f});
            // Signed distance to the rounded window edge, in pixels. Halfway down the left side,
            // px = 34.5 gives qx = 25.5 and inside = 0.5; px = 24.5 gives -9.5. In the middle both
            // offsets are zero and the value stays at 26.
            float inside = corner - std::hypot(qx, qy);   // > 0 inside the window
            if (inside > 1.0f) {
                at(canvas, x, y) = {0, 0, 0};
                continue;
            }
            float bevel = smoothstep(-1.0f, -9.0f, inside);
            float sheen = 0.5f + 0.5f * std::sin(px * 0.012f - py * 0.02f);
            float brushed = noise3(n, px * 0.6f, py * 0.03f, 1) * 0.08f;
            Colour metal = scale(mix(Colour{0.32f, 0.3f, 0.42f}, Colour{0.75f, 0.72f, 0.85f}, sheen), 0.85f + brushed);
            // A warm line of light that peaks 3 pixels outside the window's edge.
            float edgeLight = std::exp(-(inside + 3) * (inside + 3) * 0.15f);
            Colour c = add(scale(metal, 0.3f + 0.7f * bevel), scale(Colour{1.0f, 0.65f, 0.35f}, edgeLight * 0.9f));
            // Fades the frame to black over the two pixels around the edge, so it meets the black
            // window without a step.
            at(canvas, x, y) = scale(c, smoothstep(1.0f, -1.0f, inside));
        }
    Canvas mask = makeCanvas(640, 480);
    // The lettering sits in the strip of frame below the window, whose bottom edge is at 440; it
    // is drawn on a separate mask and then tinted onto the metal.
    drawText(mask, "afterglow", TextStyle{FontStyle::sansLight, 20, 3}, 44, 466);
    compositeMask(canvas, mask, {1.0f, 0.9f, 0.8f});
    return canvas;
}

}  // namespace

void generateShowPictures(const ContentOptions& options, std::vector<ContentEntry>& out)
{
    // Neighbouring option seeds lie 1000 apart here, so the small offsets added per picture never
    // make two runs share a scene's seed.
    uint64_t seed = options.seed * 1000 + 100;
    // The order must match pictureEntries, as the two are paired by index. The scenes called
    // without a seed look the same in every run.
    const Canvas pictures[] = {
        nebulaBloom(seed + 1), mandelbrotSpiral(),     ringedPlanet(seed + 2), juliaGlow(),
        mountainsAtDusk(seed + 3), embossedPlasma(),   lightTunnel(seed + 4),  roseWindow(seed + 5),
        solarCorona(seed + 6), auroraLake(seed + 7),   mandala(seed + 8),      moonlitSea(seed + 9),
        afterglowSunset(seed + 10),
    };
    // Catches a scene added or removed without changing the count, but not two scenes swapped.
    static_assert(std::size(pictures) == showPictureCount);
    for (int i = 0; i < showPictureCount; ++i)
        addPictureEntry(out, options, pictureEntries[i], pictures[i], 90);
    addPictureEntry(out, options, screenEntry, screenFrame(seed + 20), 92);
}
