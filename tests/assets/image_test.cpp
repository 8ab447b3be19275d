// Pictures: JPEG entries of packs made in the test decoded into the arena, the texture upload, sheet
// slicing and the decoder's error box, against recorded GL calls.
#include "assets/image.h"

#include "assets/arena.h"
#include "gl_recorder.h"
#include "media_fixtures.h"
#include "test_pack.h"
#include "test_shell.h"

#include <gtest/gtest.h>
#include <GL/gl.h>

#include <cstring>
#include <vector>

namespace {

// The recorder keeps arguments as doubles, which hold whole numbers exactly up to 2^53, so an
// address below that comes back unchanged.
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
    // The order matters: filters apply to the texture bound at that moment, and the unpack
    // alignment must be set before the upload reads the pixels.
    EXPECT_EQ(glRecorderNames(),
              "glGenTextures\nglBindTexture\nglTexParameteri\nglTexParameteri\nglPixelStorei\ngluBuild2DMipmaps\n");
    EXPECT_NE(name, 0u);
    EXPECT_EQ(glRecorder.boundTexture, name) << "the new texture stays bound";
    EXPECT_EQ(glRecorderCalls("glBindTexture")[0].args, (std::vector<double>{GL_TEXTURE_2D, double(name)}));
    auto parameters = glRecorderCalls("glTexParameteri");
    EXPECT_EQ(parameters[0].args, (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}));
    EXPECT_EQ(parameters[1].args, (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}));
    EXPECT_EQ(glRecorder.unpackAlignment, 1);
    // The recorded arguments are target, components, width, height, format, type and data. The
    // slicing tests rely on this order when they read indices 2, 3 and 6.
    EXPECT_EQ(glRecorderCalls("gluBuild2DMipmaps")[0].args,
              (std::vector<double>{GL_TEXTURE_2D, 4, 77, 76, GL_RGBA, GL_UNSIGNED_BYTE,
                                   double(reinterpret_cast<uintptr_t>(pixels.data()))}));
    EXPECT_NE(createTexture(&image), name) << "every call makes a new texture";
}

TEST(DeleteTextureSlots, DeletesTheFirstEntriesInOneCall)
{
    // Slots 0 to 7 hold the names 1 to 8 and the rest are zero, so a count of 10 also covers two
    // empty slots. glDeleteTextures ignores zero names, so they can be passed along.
    for (int i = 0; i < textureSlotCount; ++i)
        textureSlots[i] = i < 8 ? uint32_t(i + 1) : 0;
    glRecorderReset();
    deleteTextureSlots(10);
    auto calls = glRecorderCalls("glDeleteTextures");
    ASSERT_EQ(calls.size(), 1u);
    // The recorded arguments start with the count, followed by the names themselves.
    EXPECT_EQ(calls[0].args, (std::vector<double>{10, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0}));
}

TEST(ShowError, BoxTitledErrorWithTheCodeInLowercaseHex)
{
    // Codes appear as unsigned 32-bit values without leading zeros: 0x35 stays short, while -1
    // becomes 0xffffffff. INT32_MIN checks the value that cannot be negated.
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
            // The high byte goes first, because one byte would repeat after 256 rows. Row 1349 is
            // stored as 5 and 69, since 5 * 256 + 69 = 1349.
            pixels[(size_t(y) * width + x) * 4] = uint8_t(y >> 8);
            pixels[(size_t(y) * width + x) * 4 + 1] = uint8_t(y);
        }
    return pixels;
}

// Reads back the number that numberedRows stored in the first pixel of a row. The width must be
// that of the whole sheet, as it sets the distance between rows; the row counts from the given
// pointer, so a tile's row 0 is its own first row.
int rowNumberAt(const uint8_t* pixels, int width, int row)
{
    const uint8_t* p = pixels + size_t(row) * width * 4;
    return p[0] << 8 | p[1];
}

TEST(SliceSheet, TwentyFiveStripsRunFromTheTopRowsToTheBottomRows)
{
    // 25 strips of 54 rows fill the 1350 rows exactly.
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
        // A strip takes 512 * 54 * 4 = 110592 bytes. The upload must point straight into the
        // sheet's pixels, which works without copying because a strip is as wide as the sheet.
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
        // The tiles need exactly 77 x 1672 pixels, 1672 being 22 * 76. The cases are one row
        // short, one column too wide, one column too narrow and empty. The wide sheet has bytes
        // enough, but its rows would not line up with the tiles.
        int width, height;
    } cases[] = {{77, 22 * 76 - 1}, {78, 22 * 76}, {76, 22 * 76}, {0, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(size_t(c.width) * c.height * 4);
        Image sheet{c.width, c.height, pixels.data()};
        uint32_t tiles[22];
        // Filled with non-zero bytes first, so the zeros expected below prove that a refusal
        // clears every name.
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

// With one colour throughout there are no edges to blur, so every decoded pixel can be held to the
// same value within a small tolerance.
std::vector<uint8_t> solidJpeg(int width, int height, uint32_t rgb, JpegOptions options = {})
{
    return encodeJpeg(makeRgb(width, height, [&](int, int) { return rgb; }), width, height, options);
}

// The JPEG with the size in its frame header changed: the header then promises more than the data holds.
std::vector<uint8_t> withFrameSize(std::vector<uint8_t> jpeg, int width, int height)
{
    // Looks for the baseline (FF C0) or progressive (FF C2) frame marker. Two length bytes and one
    // precision byte follow it, which puts the height at offset 5 and the width at offset 7, both
    // high byte first: 4000 is stored as 0F A0. The loop bound keeps offset 8 inside the data.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

class LoadImage : public testing::Test {
protected:
    // The tests that expect no messages at the end depend on starting with an empty list.
    void SetUp() override { resetTestShell(); }
};

TEST_F(LoadImage, DecodesIntoOneArenaBlockThatIsTheLastAllocation)
{
    struct Case {
        const char* name;
        int width, height;
        JpegOptions options;
        uint8_t grey;
    } cases[] = {{"BASE.JPG", 64, 48, {}, 200}, {"PROG.JPG", 77, 76, {.progressive = true}, 90},
                 {"GREY.JPG", 33, 5, {.greyscale = true}, 30}};
    std::vector<PackEntry> entries;
    for (const Case& c : cases)
        entries.push_back({c.name, solidJpeg(c.width, c.height, c.grey * 0x010101u, c.options)});
    useTestPack(entries);
    for (const Case& c : cases) {
        int64_t freeBefore = arenaFree();
        // The impossible size and null pointer make sure that the values checked below come from
        // loadImage.
        Image image{-1, -1, nullptr};
        loadImage(c.name, &image);
        ASSERT_EQ(image.width, c.width) << c.name;
        ASSERT_EQ(image.height, c.height) << c.name;
        // The arena must shrink by the pixels alone, 64 * 48 * 4 = 12288 bytes for the first
        // picture. Any working memory left behind in the arena would show here.
        EXPECT_EQ(freeBefore - arenaFree(), int64_t(c.width) * c.height * 4) << c.name;
        for (int i = 0; i < c.width * c.height; ++i) {
            const uint8_t* p = image.pixels + i * 4;
            // JPEG is lossy, so the colours get a tolerance of 3; alpha is not stored in the file
            // and must be exact.
            ASSERT_NEAR(p[0], c.grey, 3) << c.name << " pixel " << i;
            ASSERT_NEAR(p[2], c.grey, 3) << c.name << " pixel " << i;
            ASSERT_EQ(p[3], 255) << c.name << " pixel " << i;
        }
        // The arena takes back only its latest block, so the free space returns to its old value
        // only if nothing was allocated after the pixels.
        arenaUndoLast(image.pixels);
        EXPECT_EQ(arenaFree(), freeBefore) << c.name << ": the pixels were not the last block";
        uint8_t* probe = arenaAlloc(4, "probe");
        EXPECT_EQ(probe, image.pixels) << c.name;
        arenaUndoLast(probe);
    }
    EXPECT_TRUE(testShell.messages.empty());
}

TEST_F(LoadImage, ADamagedEntryShowsTheBoxAndLoadingGoesOn)
{
    std::vector<uint8_t> good = solidJpeg(40, 30, 0x336699);
    // Noise compresses badly, so the file is mostly picture data. Half of it still holds the whole
    // header, and the cut falls in the body.
    auto noise = [](int x, int y) { return uint32_t(x * 7919 + y * 104729) * 2654435761u >> 8; };
    std::vector<uint8_t> busy = encodeJpeg(makeRgb(160, 120, noise), 160, 120);
    std::vector<uint8_t> cut(busy.begin(), busy.begin() + long(busy.size() / 2));
    useTestPack({{"TEXT.JPG", std::vector<uint8_t>(100, 'x')}, {"CUT.JPG", cut}, {"GOOD.JPG", good}});
    struct Case {
        const char* name;
        // TEXT.JPG has no readable header and MISSING.JPG is not in the pack, so both end at 0 x
        // 0. CUT.JPG keeps the size from its header although its body is incomplete.
        int width, height;  // what the picture is left at
    } cases[] = {{"TEXT.JPG", 0, 0}, {"CUT.JPG", 160, 120}, {"MISSING.JPG", 0, 0}};
    for (const Case& c : cases) {
        resetTestShell();
        int64_t freeBefore = arenaFree();
        Image image{-1, -1, nullptr};
        testing::internal::CaptureStderr();
        loadImage(c.name, &image);
        std::string detail = testing::internal::GetCapturedStderr();
        ASSERT_EQ(testShell.messages.size(), 1u) << c.name;
        // rfind with position 0 tests for a prefix: the code after it may vary, the wording may
        // not.
        EXPECT_EQ(testShell.messages[0].rfind("Error!: IJL error # 0x", 0), 0u) << testShell.messages[0];
        EXPECT_NE(detail.find(c.name), std::string::npos) << "standard error names the entry: " << detail;
        ASSERT_EQ(image.width, c.width) << c.name;
        ASSERT_EQ(image.height, c.height) << c.name;
        EXPECT_EQ(freeBefore - arenaFree(), int64_t(c.width) * c.height * 4) << c.name;
        // Even the part of a cut picture that could not be decoded must be opaque. For a 0 x 0
        // picture the loop does not run.
        for (int i = 0; i < c.width * c.height; ++i)
            ASSERT_EQ(image.pixels[i * 4 + 3], 255) << c.name;
        arenaUndoLast(image.pixels);
        EXPECT_EQ(arenaFree(), freeBefore) << c.name << ": one allocation, even for a failed picture";
    }
    // A good entry loaded after three failures shows that none of them leaves the loader in a
    // broken state.
    resetTestShell();
    Image image{};
    loadImage("GOOD.JPG", &image);
    EXPECT_EQ(image.width, 40);
    EXPECT_TRUE(testShell.messages.empty());
}

TEST_F(LoadImage, APictureTooLargeForTheArenaIsRefusedByName)
{
    // 4000 x 4000 pixels need 64,000,000 bytes; only the header is read before the arena refuses.
    useTestPack({{"HUGE.JPG", withFrameSize(solidJpeg(16, 16, 0), 4000, 4000)}});
    // The load ends its process, so it runs in a child process; the text on standard error must
    // name the entry.
    EXPECT_EXIT(
        {
            Image image{};
            loadImage("HUGE.JPG", &image);
        },
        testing::ExitedWithCode(1), "HUGE.JPG");
}

TEST_F(LoadImage, TheWordSheetSlicesIntoStripsFromTopToBottom)
{
    // Strip k of the 512 x 1350 sheet is grey level 10 * k.
    auto level = [](int, int y) { return uint32_t(10 * (y / 54)) * 0x010101u; };
    // The high quality keeps the coding error within the tolerance of 4 used below, less than half
    // the step of 10 between strips.
    useTestPack({{"WORDS.JPG", encodeJpeg(makeRgb(512, 1350, level), 512, 1350, {.quality = 98})}});
    Image words{};
    loadImage("WORDS.JPG", &words);
    ASSERT_EQ(words.width, 512);
    ASSERT_EQ(words.height, 1350);
    uint32_t strips[25];
    glRecorderReset();
    sliceSheet(&words, "WORDS.JPG", 512, 54, 25, strips);
    auto uploads = glRecorderCalls("gluBuild2DMipmaps");
    ASSERT_EQ(uploads.size(), 25u);
    for (int k : {0, 1, 12, 24}) {
        const uint8_t* strip = pointerOf(uploads[size_t(k)].args[6]);
        // JPEG codes blocks of 8 rows, and 54 is not a multiple of 8. The block of sheet rows 48
        // to 55 therefore mixes strips 0 and 1, while row 45 of strip 0 and row 4 of strip 1,
        // sheet row 58, lie outside it.
        for (int row : {4, 27, 45})  // away from the blocks shared with the neighbouring strips
            EXPECT_NEAR(strip[(size_t(row) * 512 + 100) * 4], 10 * k, 4) << "strip " << k << " row " << row;
    }
    EXPECT_TRUE(testShell.messages.empty());
}

}  // namespace
