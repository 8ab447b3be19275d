// Pictures and music made in the test: JPEGs encoded with libjpeg-turbo and MP3s with LAME from known
// patterns, so the decoders can be checked against what went in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct JpegOptions {
    int quality = 95;
    bool progressive = false;
    bool greyscale = false;   // one channel: the red bytes of the pattern are taken as grey
};

// rgb holds width * height * 3 bytes, top row first.
std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rgb, int width, int height, JpegOptions options = {});

// A picture whose every pixel is pattern(x, y), as RGB bytes.
template <typename Pattern>
std::vector<uint8_t> makeRgb(int width, int height, Pattern pattern)
{
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = pattern(x, y);
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    return rgb;
}

// A constant-bit-rate MP3 of a quiet 440 Hz tone, without a Xing/LAME tag frame.
std::vector<uint8_t> encodeMp3(int rate, int channels, double seconds);
