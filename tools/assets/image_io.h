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
// What a caller needs of a picture, and how it was read. A JPEG too large to import whole (a phone
// camera's 50 megapixels, up to 16384 on a side) is decoded at a reduced scale, in eighths of its size:
// the fewest eighths that still cover width x height, or the most that fit the import limit.
struct PictureReading {
    int width = 0, height = 0;           // the size the caller scales the picture to; 0 x 0: its own size
    int fileWidth = 0, fileHeight = 0;   // the size the file states
    int eighths = 8;                     // the scale it was decoded at
    std::vector<std::string> warnings;   // the decoder's about a picture it read whole, for the caller to tell
};

// A picture file's bytes to RGB: greyscale, palettes, 16-bit samples and CMYK converted, alpha flattened
// on black, an animation's first frame. False with a reason on bad input, a picture cut short or with
// data lost among it.
bool decodePicture(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error,
                   PictureReading* reading = nullptr);
// An 8-bit PNG in memory, RGBA with alpha (width * height opacities), else RGB; empty if libpng fails.
std::vector<uint8_t> encodePng(const RgbPicture& picture, const std::vector<uint8_t>& alpha = {});
// The same written to path, replacing the file whole as writeWholeFile does.
bool writePng(const std::string& path, const RgbPicture& picture, std::string& error,
              const std::vector<uint8_t>& alpha = {});
