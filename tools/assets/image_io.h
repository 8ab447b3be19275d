// Picture files in and out: JPEG entries (libjpeg-turbo), PNG previews (libpng), and imports of PNG, JPEG,
// WebP, TIFF, BMP and GIF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;   // width * height * 3, top row first
};

// Baseline JPEG with 4:4:4 colour at the given quality (1..100); the same input gives the same bytes.
std::vector<uint8_t> encodeJpeg(const RgbPicture& picture, int quality);
// A picture file's bytes to RGB: greyscale, palettes, 16-bit samples and CMYK converted, alpha flattened
// on black, an animation's first frame. False with a reason on bad input.
bool decodePicture(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error);
// An 8-bit PNG in memory, RGBA with alpha (width * height opacities), else RGB; empty if libpng fails.
std::vector<uint8_t> encodePng(const RgbPicture& picture, const std::vector<uint8_t>& alpha = {});
// The same written to path, replacing the file whole as writeWholeFile does.
bool writePng(const std::string& path, const RgbPicture& picture, std::string& error,
              const std::vector<uint8_t>& alpha = {});
