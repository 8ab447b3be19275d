// The MP3 helper on tracks encoded in the test: format, decoded length, decoding and rewinding, and
// refusal of bytes that are not MP3.
#include "platform/mp3.h"

#include "media_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Encodes short tracks and checks that probing, opening, decoding and rewinding agree about them.
// decodeAll reads from the decoder's current position until readMp3 returns 0 and so leaves it at
// the end; a second pass needs rewindMp3 first. The encoded bytes stay alive in the test until the
// decoder is closed.
std::vector<uint8_t> decodeAll(Mp3Decoder& decoder)
{
    std::vector<uint8_t> pcm;
    uint8_t chunk[5000];  // not a multiple of a frame's worth, to cross frame boundaries
    while (size_t got = readMp3(decoder, chunk, sizeof chunk))
        pcm.insert(pcm.end(), chunk, chunk + got);
    return pcm;
}

TEST(Mp3, FormatAndDecodedLengthMatchWhatDecodes)
{
    struct Case {
        int rate, channels;
        double seconds;
    } cases[] = {{44100, 2, 1.0}, {22050, 1, 0.7}, {48000, 2, 0.4}, {32000, 1, 0.5}};
    for (const Case& c : cases) {
        std::vector<uint8_t> mp3 = encodeMp3(c.rate, c.channels, c.seconds);
        Mp3Info info;
        ASSERT_TRUE(probeMp3(mp3.data(), mp3.size(), info)) << c.rate;
        EXPECT_EQ(info.format.rate, c.rate);
        EXPECT_EQ(info.format.channels, c.channels);
        // Samples are 16-bit, hence the 2: 44100 Hz stereo makes 176400 bytes a second.
        EXPECT_EQ(bytesPerSecond(info.format), c.rate * c.channels * 2);

        Mp3Decoder decoder;
        ASSERT_TRUE(openMp3(decoder, mp3.data(), mp3.size()));
        std::vector<uint8_t> pcm = decodeAll(decoder);
        EXPECT_EQ(pcm.size(), info.decodedBytes) << c.rate << " Hz: the probe's length is what plays";
        // The encoder pads to whole frames and adds its delay: at most about two frames over.
        double expected = c.seconds * bytesPerSecond(info.format);
        EXPECT_GE(double(pcm.size()), expected);
        // Two frames of 1152 samples, 2 bytes each per channel, plus 2400 bytes: for 44100 Hz
        // stereo 9216 + 2400, so up to 11616 over.
        EXPECT_LE(double(pcm.size()), expected + 2 * 1152 * 2 * c.channels + 2400);

        ASSERT_TRUE(rewindMp3(decoder));
        EXPECT_EQ(decodeAll(decoder), pcm) << "a rewound stream decodes the same again";
        closeMp3(decoder);
    }
}

TEST(Mp3, BytesThatAreNotMp3AreRefused)
{
    std::vector<uint8_t> good = encodeMp3(44100, 2, 0.2);
    std::string text = "MUSIC.MP3 should have been here, but this is a text file.";
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
        {"zeros", std::vector<uint8_t>(20000, 0)},
        {"a frame header alone", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
    };
    for (const Case& c : cases) {
        Mp3Info info;
        EXPECT_FALSE(probeMp3(c.bytes.data(), c.bytes.size(), info)) << c.label;
        Mp3Decoder decoder;
        EXPECT_FALSE(openMp3(decoder, c.bytes.data(), c.bytes.size())) << c.label;
        // A refused open leaves no handle, and the loop goes on without closeMp3.
        EXPECT_EQ(decoder.handle, nullptr);
    }
}

TEST(Mp3, ATruncatedTrackDecodesWhatItHolds)
{
    std::vector<uint8_t> mp3 = encodeMp3(44100, 2, 1.0);
    // The cut ignores frame boundaries, so the last frame may be incomplete.
    mp3.resize(mp3.size() / 2);
    Mp3Decoder decoder;
    ASSERT_TRUE(openMp3(decoder, mp3.data(), mp3.size()));
    size_t decoded = decodeAll(decoder).size();
    // The whole second is 176400 bytes, so half the file should give about 88200. The limits,
    // 44100 and 132300, are a quarter and three quarters of a second.
    EXPECT_GT(decoded, 44100u * 4 / 4);
    EXPECT_LT(decoded, 44100u * 4 * 3 / 4);
    closeMp3(decoder);
}

}  // namespace
