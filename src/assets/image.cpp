#include "assets/image.h"

#include "assets/arena.h"
#include "platform/jpeg_decode.h"
#include "shell/shell.h"

#include <cstdint>
#include <cstdio>
#include <string>

// libjpeg-turbo keeps no process-wide state: each decode sets up and releases its own decompressor, so
// the start-ups' step that prepares the decoder has nothing to do.
void initJpegDecoder() {}

// The box carries the decoder's code only; standard error gets the entry and the decoder's own words.
static void reportJpegFailure(const char* name, uint32_t size, const JpegStatus& status)
{
    std::string line =
        std::string(programName) + ": " + name + ": " + (size == 0 ? "not in the pack, or empty" : status.text);
    reportLine(line.c_str());
    showError(jpegErrorText, status.code);
}

bool readImageHeader(const char* name, const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height)
{
    *width = *height = 0;
    JpegStatus header = readJpegSize(bytes, size, width, height);
    if (header.code == 0)
        return true;
    reportJpegFailure(name, size, header);
    *width = *height = 0;
    return false;
}

std::string pictureSizeProblem(const char* name, int32_t width, int32_t height)
{
    if (int64_t(width) * height * 4 <= INT32_MAX)
        return "";
    char text[160];
    std::snprintf(text, sizeof text, "%s: a picture of %d x %d pixels does not fit in memory", name, width, height);
    return text;
}

uint8_t* allocateImagePixels(const char* name, int32_t width, int32_t height)
{
    if (std::string why = pictureSizeProblem(name, width, height); !why.empty())
        fatalError(why.c_str());
    return arenaAlloc(width * height * 4, name);
}

int64_t countImagePixels(ArenaCount& arena, const char* name, int32_t width, int32_t height)
{
    countStop(arena, pictureSizeProblem(name, width, height));
    // A picture too large to ask for is counted whole all the same, so that the count tells how far over it is.
    return countBlock(arena, int64_t(width) * height * 4, name);
}

void decodeImage(const char* name, const uint8_t* bytes, uint32_t size, const Image* image)
{
    JpegStatus body = decodeJpeg(bytes, size, image->pixels, image->width, image->height);
    if (body.code != 0)
        reportJpegFailure(name, size, body);
}

void loadImage(const char* name, Image* image)
{
    uint32_t size = extractToScratch(name);
    int32_t width = 0, height = 0;
    bool decodable = readImageHeader(name, scratchBuffer, size, &width, &height);
    // The pixels are the one and last allocation, even for a failed header (0 bytes), because the demo
    // gives every picture's block back with arenaUndoLast once its texture is made.
    *image = Image{width, height, allocateImagePixels(name, width, height)};
    if (decodable)  // a second try could only fail the same way
        decodeImage(name, scratchBuffer, size, image);
}

bool sheetHoldsTiles(const Image* sheet, int32_t tileWidth, int32_t tileHeight, int32_t count)
{
    return sheet->width == tileWidth && int64_t(sheet->height) >= int64_t(count) * tileHeight;
}

std::string errorBoxText(const char* text, int32_t code)
{
    char message[256];
    std::snprintf(message, sizeof message, "%s 0x%x", text, static_cast<unsigned>(code));
    return message;
}

void showError(const char* text, int32_t code)
{
    showMessage("Error!", errorBoxText(text, code).c_str());
}
