// Textures made on Mesa: any picture size is accepted, scaled by GLU to powers of two with every mipmap
// level, and the picture's top-left pixel is the first texel.
#include "assets/image.h"

#include "shell/offscreen_gl.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

class OffscreenTextures : public testing::Test {
protected:
    OffscreenContext offscreen;
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(createOffscreenContext(offscreen, 64, 64, error)) << error;
    }
    void TearDown() override { destroyOffscreenContext(offscreen); }
};

GLint levelSize(GLint level, GLenum which)
{
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
    return value;
}

bool isPowerOfTwo(GLint n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Left half red, right half blue; the top quarter has green added.
std::vector<uint8_t> quadrants(int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = x < width / 2 ? 255 : 0;
            p[1] = y < height / 4 ? 255 : 0;
            p[2] = x < width / 2 ? 0 : 255;
            p[3] = 255;
        }
    return pixels;
}

TEST_F(OffscreenTextures, OddSizesAreScaledToPowersOfTwoWithAllLevels)
{
    struct Case {
        int width, height;
    } cases[] = {{77, 76}, {512, 54}, {1, 1}, {300, 7}};
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels = quadrants(c.width, c.height);
        Image image{c.width, c.height, pixels.data()};
        uint32_t name = createTexture(&image);
        ASSERT_NE(name, 0u);
        GLint width = levelSize(0, GL_TEXTURE_WIDTH), height = levelSize(0, GL_TEXTURE_HEIGHT);
        EXPECT_TRUE(isPowerOfTwo(width) && isPowerOfTwo(height)) << c.width << " x " << c.height << " became "
                                                                   << width << " x " << height;
        int levels = 0;
        while (levelSize(levels, GL_TEXTURE_WIDTH) > 0)
            ++levels;
        GLint last = levels - 1;
        EXPECT_EQ(levelSize(last, GL_TEXTURE_WIDTH), 1) << c.width << " x " << c.height;
        EXPECT_EQ(levelSize(last, GL_TEXTURE_HEIGHT), 1) << c.width << " x " << c.height;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(OffscreenTextures, TheFirstTexelIsThePicturesTopLeftPixel)
{
    std::vector<uint8_t> pixels = quadrants(77, 76);
    Image image{77, 76, pixels.data()};
    createTexture(&image);
    GLint width = levelSize(0, GL_TEXTURE_WIDTH), height = levelSize(0, GL_TEXTURE_HEIGHT);
    std::vector<uint8_t> texels(size_t(width) * height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    auto texel = [&](int x, int y) { return &texels[(size_t(y) * width + x) * 4]; };
    const uint8_t* topLeft = texel(1, 1);
    const uint8_t* bottomRight = texel(width - 2, height - 2);
    EXPECT_GT(topLeft[0], 200);
    EXPECT_GT(topLeft[1], 200) << "the green top quarter is not first";
    EXPECT_LT(topLeft[2], 50);
    EXPECT_LT(bottomRight[0], 50);
    EXPECT_LT(bottomRight[1], 50);
    EXPECT_GT(bottomRight[2], 200) << "the blue right half is not on the right";
}

TEST_F(OffscreenTextures, AnEmptyPictureMakesAnEmptyTexture)
{
    Image image{0, 0, nullptr};
    uint32_t name = createTexture(&image);
    EXPECT_NE(name, 0u);
    EXPECT_EQ(levelSize(0, GL_TEXTURE_WIDTH), 0);
}

}  // namespace
