// Decoders of the picture formats beside PNG and JPEG, each from bytes in memory to RGB with any alpha
// flattened on black, refusing pictures over the import limit before their pixels take memory.
#pragma once

#include <string>
#include <vector>

#include "image_io.h"

// Pictures from outside are refused above these sizes, far beyond any texture the demo can use.
constexpr int maxImportSide = 8192;
constexpr int64_t maxImportPixels = 8192 * 4096;

// True, with the reason in error, when a picture of that size is over the limit.
bool tooLarge(int64_t width, int64_t height, std::string& error);
// A colour channel over black: c * alpha / 255, rounded.
inline uint8_t overBlack(uint8_t c, uint8_t alpha) { return uint8_t((c * alpha + 127) / 255); }
// A picture whose rgb holds RGBA, four bytes a pixel, turned to RGB with the alpha flattened on black.
void flattenRgbaOverBlack(RgbPicture& picture);

bool decodeWebp(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error);
bool decodeTiff(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error);
bool decodeBmp(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error);
bool decodeGif(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error);
