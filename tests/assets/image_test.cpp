// Pictures: the texture upload, sheet slicing and the decoder's error box, against recorded GL calls.
#include "assets/image.h"

#include "gl_recorder.h"
#include "test_shell.h"

#include <gtest/gtest.h>
#include <GL/gl.h>

#include <cstring>
#include <vector>

namespace {

uint8_t* pointerOf(double recorded)
{
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(recorded));
}

TEST(CreateTexture, SetsLinearFiltersAndByteAlignmentThenBuildsMipmaps)
{
    std::vector<uint8_t> pixels(77 * 76 * 4, 200);
    Image image{77, 76, pixels.data()};
    glRecorderReset();
    uint32_t name = createTexture(&image);
    EXPECT_EQ(glRecorderNames(),
              "glGenTextures\nglBindTexture\nglTexParameteri\nglTexParameteri\nglPixelStorei\ngluBuild2DMipmaps\n");
    EXPECT_NE(name, 0u);
    EXPECT_EQ(glRecorder.boundTexture, name) << "the new texture stays bound";
    EXPECT_EQ(glRecorderCalls("glBindTexture")[0].args, (std::vector<double>{GL_TEXTURE_2D, double(name)}));
    auto parameters = glRecorderCalls("glTexParameteri");
    EXPECT_EQ(parameters[0].args, (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}));
    EXPECT_EQ(parameters[1].args, (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}));
    EXPECT_EQ(glRecorder.unpackAlignment, 1);
    EXPECT_EQ(glRecorderCalls("gluBuild2DMipmaps")[0].args,
              (std::vector<double>{GL_TEXTURE_2D, 4, 77, 76, GL_RGBA, GL_UNSIGNED_BYTE,
                                   double(reinterpret_cast<uintptr_t>(pixels.data()))}));
    EXPECT_NE(createTexture(&image), name) << "every call makes a new texture";
}

TEST(DeleteTextureSlots, DeletesTheFirstEntriesInOneCall)
{
    for (int i = 0; i < textureSlotCount; ++i)
        textureSlots[i] = i < 8 ? uint32_t(i + 1) : 0;
    glRecorderReset();
    deleteTextureSlots(10);
    auto calls = glRecorderCalls("glDeleteTextures");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<double>{10, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0}));
}

TEST(ShowError, BoxTitledErrorWithTheCodeInLowercaseHex)
{
    struct Case {
        int32_t code;
        const char* shown;
    } cases[] = {
        {0, "Error!: IJL error # 0x0"},
        {0x35, "Error!: IJL error # 0x35"},
        {-1, "Error!: IJL error # 0xffffffff"},
        {-2, "Error!: IJL error # 0xfffffffe"},
        {INT32_MIN, "Error!: IJL error # 0x80000000"},
    };
    for (const Case& c : cases) {
        resetTestShell();
        showError("IJL error #", c.code);
        ASSERT_EQ(testShell.messages.size(), 1u);
        EXPECT_EQ(testShell.messages[0], c.shown) << "code " << c.code;
    }
}

// A sheet whose row y holds the value y in its first two bytes, so every tile shows where it came from.
std::vector<uint8_t> numberedRows(int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels[(size_t(y) * width + x) * 4] = uint8_t(y >> 8);
            pixels[(size_t(y) * width + x) * 4 + 1] = uint8_t(y);
        }
    return pixels;
}

int rowNumberAt(const uint8_t* pixels, int width, int row)
{
    const uint8_t* p = pixels + size_t(row) * width * 4;
    return p[0] << 8 | p[1];
}

TEST(SliceSheet, TwentyFiveStripsRunFromTheTopRowsToTheBottomRows)
{
    std::vector<uint8_t> pixels = numberedRows(512, 1350);
    Image sheet{512, 1350, pixels.data()};
    uint32_t strips[25];
    resetTestShell();
    glRecorderReset();
    sliceSheet(&sheet, "WORDS.JPG", 512, 54, 25, strips);
    EXPECT_TRUE(testShell.messages.empty());
    auto uploads = glRecorderCalls("gluBuild2DMipmaps");
    ASSERT_EQ(uploads.size(), 25u);
    for (int k = 0; k < 25; ++k) {
        EXPECT_EQ(uploads[size_t(k)].args[2], 512);
        EXPECT_EQ(uploads[size_t(k)].args[3], 54);
        const uint8_t* tile = pointerOf(uploads[size_t(k)].args[6]);
        EXPECT_EQ(tile, pixels.data() + size_t(k) * 110592) << "strip " << k;
        EXPECT_EQ(rowNumberAt(tile, 512, 0), 54 * k) << "first row of strip " << k;
        EXPECT_EQ(rowNumberAt(tile, 512, 53), 54 * k + 53) << "last row of strip " << k;
        EXPECT_NE(strips[k], 0u);
        if (k > 0) {
            EXPECT_NE(strips[k], strips[k - 1]);
        }
    }
    EXPECT_EQ(sheet.pixels, pixels.data()) << "the sheet record is left as it was";
}

TEST(SliceSheet, ASheetThatDoesNotHoldItsTilesIsRefusedByName)
{
    struct Case {
        int width, height;
    } cases[] = {{77, 22 * 76 - 1}, {78, 22 * 76}, {76, 22 * 76}, {0, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(size_t(c.width) * c.height * 4);
        Image sheet{c.width, c.height, pixels.data()};
        uint32_t tiles[22];
        std::memset(tiles, 0xFF, sizeof tiles);
        resetTestShell();
        glRecorderReset();
        sliceSheet(&sheet, "PHOTOS.JPG", 77, 76, 22, tiles);
        EXPECT_TRUE(glRecorder.calls.empty()) << c.width << " x " << c.height;
        for (uint32_t name : tiles)
            EXPECT_EQ(name, 0u);
        ASSERT_EQ(testShell.messages.size(), 1u);
        EXPECT_NE(testShell.messages[0].find("PHOTOS.JPG"), std::string::npos) << testShell.messages[0];
    }
}

}  // namespace
