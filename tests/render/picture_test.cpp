// Where the 640x480 picture lands on drawables of every shape, and the pointer mapped back through it.
#include "gl_recorder.h"
#include "render/picture.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstdlib>

static std::ostream& operator<<(std::ostream& out, const PictureRect& r)
{
    return out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

TEST(PictureRect, TableOfDrawables)
{
    struct Case {
        int32_t width, height;
        PictureRect rect;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},          {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {240, 0, 1440, 1080}},    {1280, 1024, {0, 32, 1280, 960}},
        {1366, 768, {171, 0, 1024, 768}},      {3840, 2160, {480, 0, 2880, 2160}},
        {2560, 1600, {213, 0, 2133, 1600}},    {1080, 1920, {0, 555, 1080, 810}},
        {641, 480, {0, 0, 640, 480}},          {641, 481, {0, 0, 641, 481}},
        {1001, 333, {278, 0, 444, 333}},       {333, 1001, {0, 375, 333, 250}},
        {800, 500, {66, 0, 667, 500}},         {7, 5, {0, 0, 7, 5}},
    };
    for (const Case& c : cases) {
        PictureRect rect = pictureRect(c.width, c.height);
        EXPECT_TRUE(rect.x == c.rect.x && rect.y == c.rect.y && rect.width == c.rect.width &&
                    rect.height == c.rect.height)
            << c.width << "x" << c.height << ": got " << rect << ", expected " << c.rect;
    }
}

TEST(PictureRect, LargestNearestFourToThreeCentredOnEveryDrawable)
{
    for (int32_t width = 16; width <= 4000; width += 37)
        for (int32_t height = 16; height <= 4000; height += 41) {
            PictureRect r = pictureRect(width, height);
            std::string what = std::to_string(width) + "x" + std::to_string(height);
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= width && r.y + r.height <= height) << what;
            ASSERT_TRUE(r.width == width || r.height == height) << what << ": not the largest";
            // 4:3 to the nearest pixel of the side that is not the drawable's own.
            ASSERT_LE(r.width == width ? std::abs(4 * r.height - 3 * r.width) : std::abs(3 * r.width - 4 * r.height),
                      r.width == width ? 2 : 1)
                << what << ": " << r;
            ASSERT_LE(std::abs((width - r.width - r.x) - r.x), 1) << what << ": not centred across";
            ASSERT_LE(std::abs((height - r.height - r.y) - r.y), 1) << what << ": not centred down";
        }
}

int32_t mappedX(const WindowGeometry& g, int32_t x)
{
    int32_t y = 0;
    windowToPicture(g, x, y);
    return x;
}

int32_t mappedY(const WindowGeometry& g, int32_t y)
{
    int32_t x = 0;
    windowToPicture(g, x, y);
    return y;
}

const WindowGeometry geometries[] = {
    {640, 480, 640, 480},     {1920, 1080, 1920, 1080}, {1280, 1024, 1280, 1024}, {1366, 768, 1366, 768},
    {3840, 2160, 3840, 2160}, {960, 540, 1920, 1080},   {1920, 1080, 3840, 2160}, {801, 599, 801, 599},
    {1001, 333, 1001, 333},
};

TEST(WindowToPicture, EdgesOfThePictureAndTheBars)
{
    struct Case {
        WindowGeometry geometry;
        int32_t x, y;          // window point
        int32_t px, py;        // picture pixel
    };
    const Case cases[] = {
        {{640, 480, 640, 480}, 0, 0, 0, 0},
        {{640, 480, 640, 480}, 639, 479, 639, 479},
        {{640, 480, 640, 480}, -3, 500, -3, 500},      // off the window: off the picture by as much
        {{1920, 1080, 1920, 1080}, 239, 0, -1, 0},     // the left bar
        {{1920, 1080, 1920, 1080}, 240, 1079, 0, 479},
        {{1920, 1080, 1920, 1080}, 1679, 540, 639, 240},
        {{1920, 1080, 1920, 1080}, 1680, 540, 640, 240},  // the right bar
        {{1920, 1080, 1920, 1080}, 566, 0, 145, 0},    // the first pixel whose centre lies in picture pixel 145
        {{1920, 1080, 1920, 1080}, 565, 0, 144, 0},
        {{1280, 1024, 1280, 1024}, 0, 31, 0, -1},      // the top bar
        {{1280, 1024, 1280, 1024}, 0, 32, 0, 0},
        {{1280, 1024, 1280, 1024}, 1279, 991, 639, 479},
        {{1280, 1024, 1280, 1024}, 1279, 992, 639, 480},  // the bottom bar
        {{960, 540, 1920, 1080}, 119, 0, -1, 0},       // HiDPI: a point is two pixels
        {{960, 540, 1920, 1080}, 120, 0, 0, 0},
        {{960, 540, 1920, 1080}, 839, 539, 639, 479},
        {{960, 540, 1920, 1080}, 840, 539, 640, 479},
    };
    for (const Case& c : cases) {
        int32_t x = c.x, y = c.y;
        windowToPicture(c.geometry, x, y);
        EXPECT_TRUE(x == c.px && y == c.py)
            << "window " << c.geometry.windowWidth << "x" << c.geometry.windowHeight << " drawable "
            << c.geometry.drawableWidth << "x" << c.geometry.drawableHeight << ", point (" << c.x << ", " << c.y
            << "): got (" << x << ", " << y << "), expected (" << c.px << ", " << c.py << ")";
    }
}

// Along each axis the mapping climbs in steps of one where the picture is at least as large as 640x480
// window points, so every picture pixel (a hit band's strict bounds included) has a run of points of its
// own, and the point at a picture pixel's scaled centre comes back to that pixel. Smaller, it never goes back.
TEST(WindowToPicture, EveryPicturePixelKeepsItsOwnRunOfPoints)
{
    for (const WindowGeometry& g : geometries) {
        std::string what = std::to_string(g.windowWidth) + "x" + std::to_string(g.windowHeight) + " over " +
                           std::to_string(g.drawableWidth) + "x" + std::to_string(g.drawableHeight);
        PictureRect rect = pictureRect(g.drawableWidth, g.drawableHeight);
        bool enlarged = int64_t(rect.width) * g.windowWidth >= int64_t(640) * g.drawableWidth &&
                        int64_t(rect.height) * g.windowHeight >= int64_t(480) * g.drawableHeight;
        int32_t step = enlarged ? 1 : 640;
        int32_t last = mappedX(g, -1);
        for (int32_t x = 0; x < g.windowWidth; ++x) {
            int32_t now = mappedX(g, x);
            ASSERT_TRUE(now >= last && now <= last + step) << what << ", x " << x << ": " << last << " then " << now;
            last = now;
        }
        last = mappedY(g, -1);
        for (int32_t y = 0; y < g.windowHeight; ++y) {
            int32_t now = mappedY(g, y);
            ASSERT_TRUE(now >= last && now <= last + step) << what << ", y " << y << ": " << last << " then " << now;
            last = now;
        }
        if (!enlarged)
            continue;
        for (int32_t p = 0; p < 640; ++p) {
            double centre = rect.x + (p + 0.5) * rect.width / 640.0;
            int32_t point = int32_t(centre * g.windowWidth / g.drawableWidth);
            ASSERT_EQ(mappedX(g, point), p) << what << ": picture column " << p << " at window x " << point;
        }
        for (int32_t p = 0; p < 480; ++p) {
            double centre = rect.y + (p + 0.5) * rect.height / 480.0;
            int32_t point = int32_t(centre * g.windowHeight / g.drawableHeight);
            ASSERT_EQ(mappedY(g, point), p) << what << ": picture row " << p << " at window y " << point;
        }
    }
}

TEST(PictureDrawable, ViewportAndScissorCountRowsFromTheBottom)
{
    struct Case {
        int32_t width, height;
        std::vector<double> glRect;  // x, y from the bottom, width, height
    };
    const Case cases[] = {
        {1920, 1080, {240, 0, 1440, 1080}},
        {1280, 1025, {0, 33, 1280, 960}},  // 65 rows of bars: 32 above, 33 below
        {640, 480, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        glRecorderReset();
        setPictureDrawable(c.width, c.height);
        clearPictureBars();
        setPictureViewport();
        auto viewports = glRecorderCalls("glViewport");
        auto scissors = glRecorderCalls("glScissor");
        ASSERT_EQ(viewports.size(), 2u) << glRecorderNames();
        ASSERT_EQ(scissors.size(), 1u) << glRecorderNames();
        EXPECT_EQ(viewports[0].args, c.glRect) << c.width << "x" << c.height;
        EXPECT_EQ(viewports[1].args, c.glRect) << c.width << "x" << c.height;
        EXPECT_EQ(scissors[0].args, c.glRect) << c.width << "x" << c.height;
        EXPECT_TRUE(glRecorderEnabled(GL_SCISSOR_TEST));
        // Where the picture fills the drawable there are no bars to clear.
        EXPECT_EQ(glRecorderCalls("glClear").size(), c.width == 640 ? 0u : 1u) << c.width << "x" << c.height;
    }
    setPictureDrawable(640, 480);
}

}  // namespace
