// Pictures: JPEG entries decoded to Image records in the arena, and Images uploaded as mipmapped textures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArenaCount;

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
// loadImage in its steps, for a start-up that decodes pictures on other threads. The header of the entry's
// size bytes: false, with the failure reported as loadImage reports it, leaves a 0 x 0 picture. The
// pixels' arena block, or the program stops with a message. The decode, its failure reported likewise.
bool readImageHeader(const char* name, const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height);
uint8_t* allocateImagePixels(const char* name, int32_t width, int32_t height);
// Why the pixels of a picture that size cannot be asked for, as allocateImagePixels stops; "" when they can.
std::string pictureSizeProblem(const char* name, int32_t width, int32_t height);
// allocateImagePixels counted: where the block starts in the count.
int64_t countImagePixels(ArenaCount& arena, const char* name, int32_t width, int32_t height);
void decodeImage(const char* name, const uint8_t* bytes, uint32_t size, const Image* image);
uint32_t createTexture(const Image* image);    // the new texture stays bound

// A texture's mipmap levels as createTexture has GLU build them (the picture scaled to powers of two, then
// halved down to 1 x 1), built in the calling thread's own GL context and read back, so that the context
// that draws only stores them. A picture GLU refuses (0 x 0) has none.
struct TextureLevel {
    int32_t width, height;
    std::vector<uint8_t> pixels;
};
using TextureLevels = std::vector<TextureLevel>;
TextureLevels buildTextureLevels(const Image* image);
uint32_t createTextureFromLevels(const TextureLevels& levels);  // the texture createTexture makes of it

// Whether a sheet holds count tiles of tileWidth x tileHeight stacked from the top.
bool sheetHoldsTiles(const Image* sheet, int32_t tileWidth, int32_t tileHeight, int32_t count);
// Cuts count tiles of tileWidth x tileHeight, stacked from the top, out of a sheet decoded from the entry
// name, each into a texture: names[k] gets tile k, from tileLevels[k] where given. A sheet of another width
// or with too few rows is refused with a message naming the entry, and every name is 0.
void sliceSheet(const Image* sheet, const char* name, int32_t tileWidth, int32_t tileHeight, int32_t count,
                uint32_t* names, const TextureLevels* tileLevels = nullptr);
void showError(const char* text, int32_t code);  // "Error!" box with "<text> 0x<code>"
std::string errorBoxText(const char* text, int32_t code);  // "<text> 0x<code>", as the box says it
constexpr char jpegErrorText[] = "IJL error #";  // the box's text for every failure of the decoder
void deleteTextureSlots(int32_t count);          // textureSlots 0..count-1, count at most textureSlotCount
