// Textures made on Mesa: any picture size is accepted, scaled by GLU to powers of two with every mipmap
// level, and the picture's top-left pixel is the first texel.
#include "assets/image.h"

#include "platform/offscreen_gl.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Makes textures from generated pictures in an offscreen GL context and reads them back to check
// sizes, mipmap levels, orientation and parameters. The fixture opens a new context for each test,
// and TearDown closes it. The helpers take no texture name: they query whatever is bound to
// GL_TEXTURE_2D, and the tests count on createTexture and createTextureFromLevels leaving their
// new texture bound. A result must therefore be read before the next texture is made.
class OffscreenTextures : public testing::Test {
protected:
    OffscreenContext offscreen;
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(createOffscreenContext(offscreen, 64, 64, error)) << error;
    }
    // GoogleTest calls this even when the assertion in SetUp fails, so destroyOffscreenContext
    // must also accept a context whose creation did not succeed.
    void TearDown() override { destroyOffscreenContext(offscreen); }
};

GLint levelSize(GLint level, GLenum which)
{
    // A failed query leaves value untouched, so an error shows as -1 and a level without an image
    // as 0. Loops that test for a width above 0 end on either.
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
    return value;
}

bool isPowerOfTwo(GLint n)
{
    // n & (n - 1) clears the lowest set bit: 64 & 63 is 0, while 77 & 76 is 76. The first test
    // keeps out 0, which would otherwise pass, and the -1 of a failed query.
    return n > 0 && (n & (n - 1)) == 0;
}

// Left half red, right half blue; the top quarter has green added.
std::vector<uint8_t> quadrants(int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            // Integer halves: a 77-wide picture is red for x below 38, and a 1 x 1 picture is
            // wholly blue, since 1 / 2 is 0.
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
        // Levels count from 0: a 64 x 64 texture has seven, 64 down to 1, so the last is 6. The
        // shorter side of an oblong one stays at 1 while the longer goes on halving.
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
    // One texel in from each corner, and limits of 200 and 50 instead of 255 and 0, leave room for
    // colours blended by the scaling.
    const uint8_t* topLeft = texel(1, 1);
    const uint8_t* bottomRight = texel(width - 2, height - 2);
    EXPECT_GT(topLeft[0], 200);
    EXPECT_GT(topLeft[1], 200) << "the green top quarter is not first";
    EXPECT_LT(topLeft[2], 50);
    EXPECT_LT(bottomRight[0], 50);
    EXPECT_LT(bottomRight[1], 50);
    EXPECT_GT(bottomRight[2], 200) << "the blue right half is not on the right";
}

struct StoredLevel {
    GLint width, height;
    std::vector<uint8_t> texels;
    // Compares both sizes and every texel byte; comparing two vectors of levels relies on it.
    bool operator==(const StoredLevel&) const = default;
};

// Every level of the bound texture as GL stores it.
std::vector<StoredLevel> storedLevels()
{
    std::vector<StoredLevel> levels;
    // Rows are packed without padding, which is what the width * height * 4 buffers below are
    // sized for.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint level = 0; levelSize(level, GL_TEXTURE_WIDTH) > 0; ++level) {
        StoredLevel& stored = levels.emplace_back();
        stored.width = levelSize(level, GL_TEXTURE_WIDTH);
        stored.height = levelSize(level, GL_TEXTURE_HEIGHT);
        stored.texels.resize(size_t(stored.width) * stored.height * 4);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, stored.texels.data());
    }
    return levels;
}

// A texture's parameters that drawing reads, beside its levels.
std::vector<GLint> parameters()
{
    std::vector<GLint> values;
    for (GLenum name : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_MAX_LEVEL,
                        GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        GLint value = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        values.push_back(value);
    }
    return values;
}

// A picture whose every pixel differs from its neighbours, so that scaling and halving show in each level.
// GLU reads up to a pixel past a picture it scales, so the buffer has room after it as the arena has.
std::vector<uint8_t> noise(int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4 + 64);
    // The seed depends on the size alone, so a failing case gives the same picture on every run.
    uint32_t state = uint32_t(width * 7919 + height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat after a few steps, so a higher byte is
        // taken. Every fourth byte is alpha and stays opaque.
        pixels[i] = i % 4 == 3 ? 255 : uint8_t(state >> 16);
    }
    return pixels;
}

TEST_F(OffscreenTextures, LevelsBuiltInAnotherThreadsContextMakeTheTextureGluMakes)
{
    // The default pack's sizes (pictures, sheets' strips, the loading picture and the frame) and odd ones.
    const struct {
        int width, height;
    } cases[] = {{640, 480}, {1024, 512}, {512, 512}, {512, 384}, {512, 54}, {77, 76}, {43, 36}, {3, 250}, {1, 1},
                 {0, 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> pixels = noise(c.width, c.height);
        // For the 0 x 0 case noise still returns its 64 spare bytes, so the null pointer has to be
        // chosen here.
        Image image{c.width, c.height, c.width ? pixels.data() : nullptr};
        TextureLevels levels;
        std::string error;
        // A GL context is current in one thread at a time, so the builder needs its own beside the
        // fixture's. A failed ASSERT_TRUE leaves only this lambda; the levels then stay empty and
        // the comparisons below report it.
        std::thread builder([&] {
            OffscreenContext own;
            ASSERT_TRUE(createOffscreenContext(own, 16, 16, error)) << error;
            levels = buildTextureLevels(&image);
            destroyOffscreenContext(own);
        });
        // The lambda writes levels and error by reference, so neither may be read before the join.
        builder.join();
        uint32_t fromLevels = createTextureFromLevels(levels);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), fromLevels) << "the new texture stays bound";
        // Levels and parameters are both read before createTexture binds the texture they are
        // compared with.
        std::vector<StoredLevel> got = storedLevels();
        std::vector<GLint> gotParameters = parameters();
        createTexture(&image);
        std::vector<StoredLevel> expected = storedLevels();
        EXPECT_EQ(got.size(), expected.size()) << c.width << " x " << c.height;
        EXPECT_TRUE(got == expected) << c.width << " x " << c.height << ": the levels differ from GLU's";
        EXPECT_EQ(gotParameters, parameters()) << c.width << " x " << c.height;
        GLint alignment = 0;
        // Unpack alignment belongs to the context, not the texture, so the value left here applies
        // to later uploads too.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 1);
    }
}

TEST_F(OffscreenTextures, AnEmptyPictureMakesAnEmptyTexture)
{
    // No pixels still yields a texture name, but level 0 has no width, so storedLevels would
    // return an empty list for it.
    Image image{0, 0, nullptr};
    uint32_t name = createTexture(&image);
    EXPECT_NE(name, 0u);
    EXPECT_EQ(levelSize(0, GL_TEXTURE_WIDTH), 0);
}

}  // namespace
