// The picture drawn by Mesa into drawables of other shapes: whatever a frame clears and fades to, the bars
// stay black, and the picture's edges lie where the pointer mapping puts them.
#include "platform/offscreen_gl.h"
#include "render/picture.h"
#include "render/quads.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

namespace {

TEST(PictureOffscreen, BarsStayBlackUnderAWhiteFrame)
{
    const std::pair<int, int> sizes[] = {{800, 500}, {600, 901}};
    for (auto [width, height] : sizes) {
        OffscreenContext offscreen;
        std::string error;
        ASSERT_TRUE(createOffscreenContext(offscreen, width, height, error)) << error;
        // Whatever the buffer held before (a swapped buffer's contents are undefined): white everywhere.
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        setPictureDrawable(width, height);
        // A frame as the white fades draw it: cleared to white, then a white fade over the whole picture.
        for (int frame = 0; frame < 2; ++frame) {
            clearPictureBars();
            glClearColor(1, 1, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            loadFrameProjection();
            drawFade(0, 0, 1.0f, 1);
        }
        std::vector<uint8_t> pixels = readOffscreenPixels(offscreen);
        WindowGeometry geometry{width, height, width, height};
        int wrong = 0;
        std::string first;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int32_t px = x, py = y;
                windowToPicture(geometry, px, py);
                bool inside = px >= 0 && px < 640 && py >= 0 && py < 480;
                const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
                bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
                bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
                if (inside ? !white : !black) {
                    if (!wrong++)
                        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                                std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) +
                                (inside ? ", inside the picture" : ", in a bar");
                }
            }
        EXPECT_EQ(wrong, 0) << width << "x" << height << ": " << wrong << " pixels wrong, first " << first;
        setPictureDrawable(640, 480);
        destroyOffscreenContext(offscreen);
    }
}

}  // namespace
