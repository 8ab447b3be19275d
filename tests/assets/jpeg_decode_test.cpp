// The JPEG layer against pictures encoded here from known patterns, and against pictures from another
// encoder (ffmpeg's): RGBA, alpha 255, top row first, rows back to back, any width.
#include "platform/jpeg_decode.h"

#include "media_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Red rises to the right, green downwards: a mirrored or flipped decode shows at once.
uint32_t gradient(int x, int y, int width, int height)
{
    // Integer maths spreads x over the full 0 to 255: at width 64, x = 32 gives 32 * 255 / 63 =
    // 129. A width of 1 would divide by zero, so a single column takes a flat 128; the same goes
    // for one row.
    uint32_t r = width > 1 ? uint32_t(x * 255 / (width - 1)) : 128;
    uint32_t g = height > 1 ? uint32_t(y * 255 / (height - 1)) : 128;
    return r << 16 | g << 8 | 0x60;
}

// The status is that of the last call made. When the header cannot be read, rgba stays empty, so a
// test must assert on status or width before it indexes a pixel.
struct Decoded {
    JpegStatus status;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // with guard bytes after the picture
};

constexpr size_t guardBytes = 64;
constexpr uint8_t guardValue = 0xA5;

// Takes the two steps in the order they need: the size from the header first, since the buffer is
// cut to it, then the pixels into that buffer.
Decoded decode(const std::vector<uint8_t>& jpeg)
{
    Decoded d;
    d.status = readJpegSize(jpeg.data(), jpeg.size(), &d.width, &d.height);
    if (d.status.code != 0)
        return d;
    // The guard value fills the picture's own bytes too, so a pixel the decoder skips shows up as
    // 0xA5. A 64 x 48 picture gets 12288 bytes plus 64 of guard; the size_t cast keeps the product
    // out of 32-bit arithmetic.
    d.rgba.assign(size_t(d.width) * d.height * 4 + guardBytes, guardValue);
    d.status = decodeJpeg(jpeg.data(), jpeg.size(), d.rgba.data(), d.width, d.height);
    return d;
}

// Tells something only once decode() got past the header and filled rgba; its last guardBytes
// bytes lie beyond the picture.
bool guardIntact(const Decoded& d)
{
    for (size_t i = d.rgba.size() - guardBytes; i < d.rgba.size(); ++i)
        if (d.rgba[i] != guardValue)
            return false;
    return true;
}

std::vector<uint8_t> readFixture(const char* name)
{
    std::string path = std::string(FIXTURE_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    // EXPECT rather than ASSERT, because a fatal assertion cannot stand in a function that returns
    // a value. With an unreadable file the test goes on with an empty vector.
    EXPECT_TRUE(in) << "cannot read " << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct KindCase {
    const char* label;
    int width, height;
    JpegOptions options;
};

class JpegKinds : public testing::TestWithParam<KindCase> {};

TEST_P(JpegKinds, DecodesToTheImageLayout)
{
    const KindCase& c = GetParam();
    auto pattern = [&](int x, int y) { return gradient(x, y, c.width, c.height); };
    Decoded d = decode(encodeJpeg(makeRgb(c.width, c.height, pattern), c.width, c.height, c.options));
    ASSERT_EQ(d.status.code, 0) << d.status.text;
    ASSERT_EQ(d.width, c.width);
    ASSERT_EQ(d.height, c.height);
    EXPECT_TRUE(guardIntact(d)) << "wrote past width x height x 4 bytes";
    int worst = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint8_t* p = &d.rgba[(size_t(y) * c.width + x) * 4];
            ASSERT_EQ(p[3], 255) << "alpha at " << x << "," << y;
            uint32_t want = pattern(x, y);
            // Shifts bind tighter than &, so this is (want >> 16) & 255 and so on: red in bits 16
            // to 23, then green, then blue.
            int r = int(want >> 16 & 255), g = int(want >> 8 & 255), b = int(want & 255);
            // A greyscale picture is expected to carry the pattern's red in its three colour
            // channels; the green gradient plays no part there.
            if (c.options.greyscale)
                g = b = r;
            worst = std::max({worst, std::abs(p[0] - r), std::abs(p[1] - g), std::abs(p[2] - b)});
        }
    // JPEG is lossy, so an exact match is out of the question. A mirrored picture would still fail
    // by far: in a wide one, red at the left edge would be near 255 instead of 0.
    EXPECT_LE(worst, 24) << "largest channel error against the pattern";
}

// Widths such as 33, 77 and 513 leave partial 8 x 8 blocks at the edge, and the one-column and
// one-row cases take gradient's flat 128. The label becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegKinds,
    testing::Values(KindCase{"baseline", 64, 48, {}}, KindCase{"progressive", 64, 48, {.progressive = true}},
                    KindCase{"greyscale", 40, 30, {.greyscale = true}},
                    KindCase{"greyscaleProgressive", 33, 17, {.progressive = true, .greyscale = true}},
                    KindCase{"oddWidthTile", 77, 76, {}}, KindCase{"oneColumn", 1, 9, {}},
                    KindCase{"oneRow", 13, 1, {.progressive = true}}, KindCase{"wideStrip", 513, 7, {}}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.label); });

// ffmpeg's SMPTE bars: seven bars left to right across the top, from grey to blue.
TEST(JpegFromAnotherEncoder, BarsReadLeftToRightFromTheTop)
{
    Decoded d = decode(readFixture("ffmpeg_160x120.jpg"));
    ASSERT_EQ(d.status.code, 0) << d.status.text;
    ASSERT_EQ(d.width, 160);
    ASSERT_EQ(d.height, 120);
    const uint32_t bars[7] = {0xC0C0C0, 0xC0C000, 0x00C0C0, 0x00C000, 0xC000C0, 0xC00000, 0x0000C0};
    for (int i = 0; i < 7; ++i) {
        // A bar is about 22.9 pixels wide, so 11 past its left edge lands near its middle, away
        // from the blur at the seams: bar 3 starts at 68 and is read at 79.
        int x = 160 * i / 7 + 11, y = 10;
        const uint8_t* p = &d.rgba[(size_t(y) * 160 + x) * 4];
        // The shift is 16, 8 and 0 for k = 0, 1 and 2, matching red, green, blue in memory. A
        // tolerance of 40 cannot confuse a channel at 0 with one at 0xC0, which is 192.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], int(bars[i] >> (16 - 8 * k) & 255), 40) << "bar " << i << " channel " << k;
        EXPECT_EQ(p[3], 255);
    }
}

TEST(JpegFromAnotherEncoder, OddSizedChromaSubsampledPicture)
{
    Decoded d = decode(readFixture("ffmpeg_77x76.jpg"));
    ASSERT_EQ(d.status.code, 0) << d.status.text;
    EXPECT_EQ(d.width, 77);
    EXPECT_EQ(d.height, 76);
    EXPECT_TRUE(guardIntact(d));
}

TEST(JpegFailures, HeadersThatCannotBeReadGiveACode)
{
    std::vector<uint8_t> good = encodeJpeg(makeRgb(16, 16, [](int, int) { return 0x808080u; }), 16, 16);
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'}},
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
    };
    for (const Case& c : cases) {
        int32_t width = -1, height = -1;
        // For the empty case data() may be a null pointer, passed with a size of 0.
        JpegStatus status = readJpegSize(c.bytes.data(), c.bytes.size(), &width, &height);
        EXPECT_NE(status.code, 0) << c.label;
        EXPECT_STRNE(status.text, "") << c.label;
    }
}

TEST(JpegFailures, ATruncatedBodyIsReportedAndStaysInBounds)
{
    auto pattern = [](int x, int y) { return gradient(x, y, 96, 64); };
    std::vector<uint8_t> jpeg = encodeJpeg(makeRgb(96, 64, pattern), 96, 64, {.progressive = true});
    // Half the file still holds the whole header, so decode() gets the size and goes on to the
    // pixels; the failure has to come from decodeJpeg.
    jpeg.resize(jpeg.size() / 2);
    Decoded d = decode(jpeg);
    EXPECT_NE(d.status.code, 0) << "a picture cut in half decodes without complaint";
    ASSERT_EQ(d.width, 96);
    EXPECT_TRUE(guardIntact(d));
    // Alpha must be set even where picture data ran out: a pixel left alone would still read 0xA5.
    // The bound of 24576 stops short of the guard bytes, which are not 255.
    for (size_t i = 3; i < size_t(96) * 64 * 4; i += 4)
        ASSERT_EQ(d.rgba[i], 255);
}

TEST(JpegFailures, ASizeOtherThanTheHeadersIsRefusedWithoutWriting)
{
    std::vector<uint8_t> jpeg = encodeJpeg(makeRgb(32, 32, [](int, int) { return 0xFF0000u; }), 32, 32);
    // Room for 16 x 16 only, 1024 bytes and the guard, while the picture in the file would need
    // 4096.
    std::vector<uint8_t> rgba(16 * 16 * 4 + guardBytes, guardValue);
    JpegStatus status = decodeJpeg(jpeg.data(), jpeg.size(), rgba.data(), 16, 16);
    EXPECT_NE(status.code, 0);
    for (size_t i = 16 * 16 * 4; i < rgba.size(); ++i)
        ASSERT_EQ(rgba[i], guardValue) << "wrote past the given size at " << i;
    // The first pixel must come back opaque with no red. The encoded picture is pure red and the
    // buffer held 0xA5, so 0 means neither a decoded pixel nor an untouched one.
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[3], 255);
}

}  // namespace
