// The game's start-up over a data pack made in the test: which picture lands in which texture slot, and
// which sounds reach the library in which order, through the recording stand-in for its entries.
#include "assets/image.h"
#include "game/game.h"
#include "game/library.h"
#include "gl_recorder.h"
#include "media_fixtures.h"
#include "sound_recorder.h"
#include "test_pack_file.h"
#include "test_shell.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Neighbouring tiles differ by 11 in red and in green.
constexpr uint32_t tileColour(int k)
{
    return uint32_t(k * 11) << 16 | uint32_t(255 - k * 11) << 8 | (k % 2 ? 200u : 40u);
}

std::vector<uint8_t> flatJpeg(int width, int height, uint32_t colour)
{
    return encodeJpeg(makeRgb(width, height, [colour](int, int) { return colour; }), width, height);
}

// 22 tiles of 77 x 76 stacked from the top, each of one colour.
std::vector<uint8_t> photoSheet()
{
    return encodeJpeg(makeRgb(77, 76 * 22, [](int, int y) { return tileColour(y / 76); }), 77, 76 * 22);
}

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

const char* const soundNames[] = {"IN00.WAV", "IN01.WAV", "IN02.WAV",  "IN03.WAV",  "IN04.WAV",  "SHOOT.WAV",
                                  "DIE00.WAV", "DIE01.WAV", "DIE02.WAV", "DIE03.WAV", "DIE04.WAV"};

// Each sound entry holds its own name, so that a load shows whose bytes it was given.
std::vector<PackEntry> gameEntries(std::vector<uint8_t> photos)
{
    std::vector<PackEntry> entries = {
        {"GREETS.JPG", flatJpeg(64, 32, 0xFF0000)},
        {"MONSTRS.JPG", flatJpeg(32, 16, 0x00FF00)},
        {"PHOTOS.JPG", std::move(photos)},
        {"MOUSE.JPG", flatJpeg(16, 16, 0x0000FF)},
        {"MUSIC.MID", bytesOf("MThd the tune")},
    };
    for (const char* name : soundNames)
        entries.push_back({name, bytesOf(std::string("sound ") + name)});
    return entries;
}

struct Upload {
    int width, height;
    const uint8_t* pixels;
};

// The texture uploads of the recorded calls, by the texture name bound at the time.
std::map<uint32_t, Upload> uploads()
{
    std::map<uint32_t, Upload> found;
    uint32_t bound = 0;
    for (const GlCall& call : glRecorder.calls) {
        if (call.name == "glBindTexture")
            bound = uint32_t(call.args[1]);
        else if (call.name == "gluBuild2DMipmaps")
            found[bound] = {int(call.args[2]), int(call.args[3]),
                            reinterpret_cast<const uint8_t*>(uintptr_t(call.args[6]))};
    }
    return found;
}

// The colour at the middle of an upload, compared loosely: JPEG does not keep flat colours exactly.
::testing::AssertionResult showsColour(const Upload& upload, uint32_t colour)
{
    const uint8_t* p = upload.pixels + (size_t(upload.height / 2) * upload.width + upload.width / 2) * 4;
    const int want[3] = {int(colour >> 16), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - want[c]) > 6)
            return ::testing::AssertionFailure() << "pixel " << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
                                                 << " is not 0x" << std::hex << colour;
    return ::testing::AssertionSuccess();
}

class InteractiveStartUp : public testing::Test {
protected:
    void SetUp() override
    {
        glRecorderReset();
        resetTestShell();
        installSoundRecorder();
        for (uint32_t& slot : textureSlots)
            slot = 0;
    }
};

TEST_F(InteractiveStartUp, PutsEachPictureInItsSlot)
{
    installTestPack(gameEntries(photoSheet()));
    initInteractive();
    removeTestPack();
    std::map<uint32_t, Upload> made = uploads();
    ASSERT_EQ(made.size(), 25u);
    EXPECT_TRUE(showsColour(made[textureSlots[0]], 0xFF0000)) << "slot 0, GREETS.JPG";
    EXPECT_TRUE(showsColour(made[textureSlots[1]], 0x00FF00)) << "slot 1, MONSTRS.JPG";
    for (int k = 0; k < 22; ++k) {
        const Upload& tile = made[textureSlots[2 + k]];
        EXPECT_EQ(tile.width, 77);
        EXPECT_EQ(tile.height, 76);
        EXPECT_TRUE(showsColour(tile, tileColour(k))) << "slot " << 2 + k << ", tile " << k;
    }
    EXPECT_TRUE(showsColour(made[textureSlots[24]], 0x0000FF)) << "slot 24, MOUSE.JPG";
    EXPECT_TRUE(testShell.messages.empty()) << testShell.messages.front();
}

TEST_F(InteractiveStartUp, HandsTheSoundsToTheLibraryInOrderAndStartsTheTune)
{
    installTestPack(gameEntries(photoSheet()));
    initInteractive();
    removeTestPack();

    ASSERT_EQ(soundCalls.size(), 14u);
    EXPECT_EQ(soundCalls[0].entry, "init");
    EXPECT_EQ(soundCalls[0].args, (std::vector<int64_t>{44100, 64, 1}));
    for (int i = 0; i < 11; ++i) {
        const SoundCall& load = soundCalls[1 + i];
        std::string content = std::string("sound ") + soundNames[i];
        EXPECT_EQ(load.entry, "loadSample");
        EXPECT_EQ(load.args, (std::vector<int64_t>{-1, 0x8000, int64_t(content.size())})) << soundNames[i];
        EXPECT_EQ(std::string(load.data.begin(), load.data.end()), content);
    }
    EXPECT_EQ(soundCalls[12].entry, "loadSong");
    EXPECT_EQ(std::string(soundCalls[12].data.begin(), soundCalls[12].data.end()), "MThd the tune");
    EXPECT_EQ(soundCalls[13].entry, "playSong");
    EXPECT_EQ(soundCalls[13].args, (std::vector<int64_t>{201}));

    // The handles as the library returned them, in load order.
    EXPECT_EQ(std::vector<uint32_t>(inSamples, inSamples + 5), (std::vector<uint32_t>{101, 102, 103, 104, 105}));
    EXPECT_EQ(shootSample, 106u);
    EXPECT_EQ(std::vector<uint32_t>(dieSamples, dieSamples + 5), (std::vector<uint32_t>{107, 108, 109, 110, 111}));
    EXPECT_EQ(musicSong, 201u);
}

TEST_F(InteractiveStartUp, RefusesAMonsterSheetOfTheWrongShapeAndGoesOn)
{
    installTestPack(gameEntries(flatJpeg(77, 76 * 21, 0x808080)));
    initInteractive();
    removeTestPack();
    ASSERT_EQ(testShell.messages.size(), 1u);
    EXPECT_NE(testShell.messages[0].find("PHOTOS.JPG"), std::string::npos) << testShell.messages[0];
    for (int k = 0; k < 22; ++k)
        EXPECT_EQ(textureSlots[2 + k], 0u) << "slot " << 2 + k;
    EXPECT_NE(textureSlots[24], 0u);
    EXPECT_EQ(soundCallsOf("loadSample").size(), 11u) << "the sounds load after the refusal";
}

}  // namespace
