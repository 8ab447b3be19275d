// The screen-space primitives drawn by Mesa and read back: pictures come out upright and unmirrored, and
// a fade covers every pixel.
#include "platform/offscreen_gl.h"
#include "render/quads.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

namespace {

// Each test gets a 640x480 context of its own, so no GL state or texture carries over from one
// test to the next.
class QuadsOffscreen : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(createOffscreenContext(offscreen, 640, 480, error)) << error;
        loadFrameProjection();
        glEnable(GL_TEXTURE_2D);
    }
    void TearDown() override { destroyOffscreenContext(offscreen); }

    void clear(float level)
    {
        glClearColor(level, level, level, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A 2x2 picture stored top row first, as an Image holds it: red, green over blue, yellow.
    uint32_t quadrantTexture()
    {
        const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
        GLuint name;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
        // incomplete. GL_NEAREST also keeps the four colours unblended up to the quadrant borders,
        // so exact comparisons hold.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        return name;
    }

    OffscreenContext offscreen;
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints colours instead of raw bytes when
// a comparison fails.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Rows are 640 pixels of four bytes, top row first: (639, 479) is pixel 307199, at byte 1228796.
// Alpha is dropped.
Rgb at(const std::vector<uint8_t>& pixels, int x, int yFromTop)
{
    const uint8_t* p = &pixels[(size_t(yFromTop) * 640 + x) * 4];
    return {p[0], p[1], p[2]};
}

TEST_F(QuadsOffscreen, FullScreenPicturesReadBackUprightAndUnmirrored)
{
    const uint32_t texture = quadrantTexture();
    // Lambdas without captures convert to plain function pointers, so one loop can put both
    // primitives through the same checks.
    const std::vector<std::pair<const char*, void (*)(uint32_t)>> draws = {
        {"drawSprite", [](uint32_t t) { drawSprite(0, 0, 1, 640, 480, t); }},
        {"drawRotatedSprite", [](uint32_t t) { drawRotatedSprite(0, 0, 1, 1, 0, t); }},
    };
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, yellow{255, 255, 0};
    for (const auto& [name, draw] : draws) {
        // Mid-grey is none of the four expected colours, so an undrawn pixel fails, and the
        // previous primitive's picture cannot pass for this one's.
        clear(0.5f);
        draw(texture);
        std::vector<uint8_t> pixels = readOffscreenPixels(offscreen);
        // The four corner pixels and the middle of each quadrant, top rows first.
        EXPECT_EQ(at(pixels, 0, 0), red) << name;
        // A mirrored picture would show green here, an upside-down one blue.
        EXPECT_EQ(at(pixels, 160, 120), red) << name;
        EXPECT_EQ(at(pixels, 639, 0), green) << name;
        EXPECT_EQ(at(pixels, 480, 120), green) << name;
        EXPECT_EQ(at(pixels, 0, 479), blue) << name;
        EXPECT_EQ(at(pixels, 160, 360), blue) << name;
        EXPECT_EQ(at(pixels, 639, 479), yellow) << name;
        EXPECT_EQ(at(pixels, 480, 360), yellow) << name;
    }
}

TEST_F(QuadsOffscreen, OpaqueFadesCoverEveryPixel)
{
    // Each background is the opposite of its fade, so a pixel the fade misses or only partly
    // covers differs from the expected value.
    const struct {
        float background;
        int32_t white;
        uint8_t expected;
    } cases[] = {{1.0f, 0, 0}, {0.0f, 1, 255}};
    for (const auto& c : cases) {
        clear(c.background);
        drawFade(0, 0, 1.0f, c.white);
        std::vector<uint8_t> pixels = readOffscreenPixels(offscreen);
        // The byte count exceeds every pixel index, so the first miss replaces it. A miss at byte
        // 2564 is pixel 641, reported as x 1, y 1.
        size_t wrong = 0, first = pixels.size();
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] != c.expected || pixels[i + 1] != c.expected || pixels[i + 2] != c.expected) {
                ++wrong;
                first = std::min(first, i / 4);
            }
        EXPECT_EQ(wrong, 0u) << (c.white ? "white" : "black") << " fade missed pixels, the first at x "
                             << first % 640 << ", y " << first / 640 << " from the top";
    }
}

}  // namespace
