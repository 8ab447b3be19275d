// Frames as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgba is width * height * 4 bytes, top row first; the file is 8-bit RGB. On failure error says why.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);
