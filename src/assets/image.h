// Pictures: JPEG entries decoded to Image records in the arena, and Images uploaded as mipmapped textures.
#pragma once

#include <cstdint>

struct Image {
    int32_t width;
    int32_t height;
    uint8_t* pixels;   // width * height RGBA pixels, alpha 255, top row first, rows back to back
};

constexpr int textureSlotCount = 25;
extern uint32_t textureSlots[textureSlotCount];

void initJpegDecoder();
// Extracts the entry into scratchBuffer and decodes it into pixels from one arena block, the last
// allocation it makes. Decoder failures show the "Error!" box and loading goes on.
void loadImage(const char* name, Image* image);
uint32_t createTexture(const Image* image);    // the new texture stays bound
// Cuts count tiles of tileWidth x tileHeight, stacked from the top, out of a sheet decoded from the entry
// name, each into a texture: names[k] gets tile k. A sheet of another width or with too few rows is
// refused with a message naming the entry, and every name is 0.
void sliceSheet(const Image* sheet, const char* name, int32_t tileWidth, int32_t tileHeight, int32_t count,
                uint32_t* names);
void showError(const char* text, int32_t code);  // "Error!" box with "<text> 0x<code>"
void deleteTextureSlots(int32_t count);          // textureSlots 0..count-1, count at most textureSlotCount
