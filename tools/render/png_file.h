// Frames as PNG files.
#pragma once

#include <cstdint>
#include <string>

// pixels: width * height RGBA, bottom row first as GL reads them back; the file is 8-bit RGB, top row first.
// On failure error says why.
bool writePng(const std::string& path, int width, int height, const uint8_t* pixels, std::string& error);
