// The demo's start-up from a pack made in the test: what goes into which slot, in which order, the
// loading picture, the pixels given back to the arena, the meshes, the music and the clock.
#include "demo_fixture.h"
#include "demo_pack_entries.h"
#include "media_fixtures.h"
#include "test_audio.h"
#include "test_pack_file.h"

#include "assets/mesh.h"
#include "clock/music.h"
#include "demo/demo.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

double address(const void* p)
{
    return double(reinterpret_cast<uintptr_t>(p));
}

class StartUp : public testing::Test {
protected:
    // The start-up runs once per process, as in the program.
    static void SetUpTestSuite()
    {
        installTestPack(demoEntries());
        resetTimeline();
        resetTestAudio();
        initDemo();
        removeTestPack();
    }
};

TEST_F(StartUp, UploadsEveryPictureInOrderIntoItsSlot)
{
    std::vector<GlCall> uploads = glRecorderCalls("gluBuild2DMipmaps");
    ASSERT_EQ(uploads.size(), 1u + 8 + 13 + 25 + 1) << glRecorderNames();
    std::vector<double> widths;
    for (const GlCall& upload : uploads)
        widths.push_back(upload.args[2]);
    std::vector<double> expected = {40};
    for (int slot = 0; slot < 8; ++slot)
        expected.push_back(16 + slot);
    for (int p = 0; p < pictureCount; ++p)
        expected.push_back(20 + p);
    expected.insert(expected.end(), 25, 512);
    expected.push_back(64);
    EXPECT_EQ(widths, expected);

    // Texture names come from 1 up in upload order: the loading picture has 1.
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(textureSlots[slot], unsigned(2 + slot)) << "slot " << slot;
    EXPECT_EQ(textureSlots[8], 0u);
    EXPECT_EQ(textureSlots[9], 0u);
    for (int p = 0; p < pictureCount; ++p)
        EXPECT_EQ(pictureTextures[p], unsigned(10 + p)) << "picture " << p;
    for (int k = 0; k < wordStripCount; ++k)
        EXPECT_EQ(wordStrips[k], unsigned(23 + k)) << "strip " << k;
    EXPECT_EQ(screenTexture, 48u);
}

TEST_F(StartUp, PartOnesPicturesShareOneBlockAndPartTwosKeepTheirs)
{
    std::vector<GlCall> uploads = glRecorderCalls("gluBuild2DMipmaps");
    ASSERT_EQ(uploads.size(), 48u);
    // The loading picture and each of part one's go back to the arena once uploaded.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(uploads[i].args[6], uploads[0].args[6]) << "upload " << i;
    for (int p = 0; p < pictureCount; ++p) {
        EXPECT_EQ(uploads[9 + p].args[6], address(pictureImages[p].pixels));
        EXPECT_EQ(pictureImages[p].width, 20 + p);
    }
    // Strip k is rows 54k to 54k + 53 of the sheet.
    for (int k = 0; k < wordStripCount; ++k) {
        EXPECT_EQ(uploads[22 + k].args[6], address(wordsImage.pixels + k * 110592)) << "strip " << k;
        EXPECT_EQ(uploads[22 + k].args[3], 54);
    }
    EXPECT_EQ(uploads[47].args[6], address(screenImage.pixels));
}

TEST_F(StartUp, LoadingPictureCoversTheScreenAndIsShownThenDeleted)
{
    std::vector<GlCall> vertices = glRecorderCalls("glVertex");
    ASSERT_GE(vertices.size(), 4u);
    EXPECT_EQ(vertices[0].args, (std::vector<double>{1, float(1 / 1.33), 0}));
    EXPECT_EQ(vertices[2].args, (std::vector<double>{-1, float(-1 / 1.33), 0}));
    EXPECT_EQ(glRecorderCalls("glColor").at(0).args, (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(glRecorderCalls("glFrustum").size(), 1u);
    EXPECT_EQ(testShell.presentedFrames, 1);
    EXPECT_TRUE(testShell.messages.empty()) << testShell.messages.front();

    // Deleted once everything is loaded: after the last upload.
    size_t lastUpload = 0, deletion = 0;
    for (size_t i = 0; i < glRecorder.calls.size(); ++i) {
        if (glRecorder.calls[i].name == "gluBuild2DMipmaps")
            lastUpload = i;
        if (glRecorder.calls[i].name == "glDeleteTextures") {
            EXPECT_EQ(glRecorder.calls[i].args, (std::vector<double>{1, 1}));
            deletion = i;
        }
    }
    EXPECT_GT(deletion, lastUpload);
    EXPECT_FALSE(glRecorderEnabled(GL_BLEND));
}

TEST_F(StartUp, MeshesGoToTheirSlotsWithTwoIndependentCopiesOfTheBreathingOne)
{
    const int32_t counts[meshSlotCount] = {3, 4, 5, 6, 6};
    for (int slot = 0; slot < meshSlotCount; ++slot)
        EXPECT_EQ(meshTable[slot].vertexCount, counts[slot]) << "slot " << slot;
    EXPECT_NE(meshTable[3].vertices, meshTable[4].vertices);
    meshTable[4].vertices[0] = 99;
    EXPECT_EQ(meshTable[3].vertices[0], 1.0f) << "slot 4 shares slot 3's vertices";
    meshTable[4].vertices[0] = 1;
    // The fan lies in z = 0 with its corners counter-clockwise: every used vertex has the normal +z.
    EXPECT_FLOAT_EQ(vertexNormals[0][2], 1);
    EXPECT_FLOAT_EQ(vertexNormals[5][2], 1);
    std::vector<GlCall> quadric = glRecorderCalls("gluQuadricTexture");
    ASSERT_EQ(quadric.size(), 1u);
    EXPECT_EQ(quadric[0].args[1], 1);
}

TEST_F(StartUp, MusicStartsBeforeTheClockFollowsIt)
{
    EXPECT_EQ(testAudio.calls, (std::vector<std::string>{"open", "create 1", "create 2", "start", "play 1"}));
    EXPECT_EQ(tickInterval.load(), 28);
    EXPECT_EQ(tickCallback.load(), &musicTick);
    EXPECT_EQ(tickIncrement.load(), 0.0f);
    EXPECT_EQ(demoTime.load(), 0.0f);
    EXPECT_EQ(partOneActive, 1);
}

}  // namespace
