// The offscreen context draws with Mesa and reads back top row first.
#include "platform/offscreen_gl.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

TEST(OffscreenGl, DrawsAndReadsBackTopRowFirst)
{
    OffscreenContext offscreen;
    std::string error;
    ASSERT_TRUE(createOffscreenContext(offscreen, 64, 48, error)) << error;
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Paint the top half red: y from 0 to 1 in normalised device coordinates.
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glVertex2f(-1, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    std::vector<uint8_t> pixels = readOffscreenPixels(offscreen);
    ASSERT_EQ(pixels.size(), 64u * 48 * 4);
    auto at = [&](int x, int y) { return &pixels[(y * 64 + x) * 4]; };
    EXPECT_EQ(at(10, 5)[0], 255) << "top row is not red";
    EXPECT_EQ(at(10, 5)[2], 0);
    EXPECT_EQ(at(10, 42)[0], 0) << "bottom row is not blue";
    EXPECT_EQ(at(10, 42)[2], 255);
    destroyOffscreenContext(offscreen);
}
