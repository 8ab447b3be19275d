// BMP pictures from bytes in memory on SDL's reader: every depth, palette and compression it knows, to
// RGBA, four bytes a pixel, top row first, rows back to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// False with the reader's own words in error when it cannot read the bytes. It takes the memory of the
// size the header states, so the caller checks that size first.
bool decodeBmpRgba(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, std::vector<uint8_t>& rgba,
                   std::string& error);
