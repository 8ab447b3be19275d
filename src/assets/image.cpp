#include "assets/image.h"

#include "archive/archive.h"
#include "assets/arena.h"
#include "assets/jpeg_decode.h"
#include "shell/shell.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <cstdio>

uint32_t textureSlots[textureSlotCount];

// libjpeg-turbo keeps no process-wide state: each decode sets up and releases its own decompressor, so
// there is nothing to prepare here. The step stays so that both start-up sequences read as before.
void initJpegDecoder() {}

// The box carries the decoder's code only; standard error gets the entry and the decoder's own words.
static void reportJpegFailure(const char* name, const JpegStatus& status)
{
    std::fprintf(stderr, "afterglow: %s: %s\n", name, status.text);
    showError("IJL error #", status.code);
}

void loadImage(const char* name, Image* image)
{
    uint32_t size = extractEntry(name, scratchBuffer, scratchBufferSize);
    int32_t width = 0, height = 0;
    JpegStatus header = readJpegSize(scratchBuffer, size, &width, &height);
    if (header.code != 0) {
        reportJpegFailure(name, header);
        width = height = 0;
    }
    // The pixels are the one and last allocation, even for a failed header (0 bytes), because the demo
    // gives every picture's block back with arenaUndoLast once its texture is made.
    int64_t bytes = int64_t(width) * height * 4;
    if (bytes > INT32_MAX) {
        char text[160];
        std::snprintf(text, sizeof text, "%s: a picture of %d x %d pixels does not fit in memory", name, width,
                      height);
        fatalError(text);
    }
    uint8_t* pixels = arenaAlloc(static_cast<int32_t>(bytes), name);
    *image = Image{width, height, pixels};
    if (header.code != 0)
        return;  // a second try could only fail the same way
    JpegStatus body = decodeJpeg(scratchBuffer, size, pixels, width, height);
    if (body.code != 0)
        reportJpegFailure(name, body);
}

uint32_t createTexture(const Image* image)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Plain GL_LINEAR minification although mipmaps are built: the pictures are drawn near their own size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GLU scales any size to powers of two; a 0 x 0 picture is refused by GLU without reading pixels.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, image->width, image->height, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels);
    return name;
}

void sliceSheet(const Image* sheet, const char* name, int32_t tileWidth, int32_t tileHeight, int32_t count,
                uint32_t* names)
{
    for (int32_t k = 0; k < count; ++k)
        names[k] = 0;
    if (sheet->width != tileWidth || int64_t(sheet->height) < int64_t(count) * tileHeight) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "%s: a sheet of %d tiles of %d x %d must be %d pixels wide and %lld tall at least; it is "
                      "%d x %d, so no tile is made",
                      name, count, tileWidth, tileHeight, tileWidth, static_cast<long long>(count) * tileHeight,
                      sheet->width, sheet->height);
        showMessage("afterglow", text);
        return;
    }
    Image tile{tileWidth, tileHeight, sheet->pixels};
    for (int32_t k = 0; k < count; ++k) {
        names[k] = createTexture(&tile);
        tile.pixels += size_t(tileWidth) * tileHeight * 4;
    }
}

void showError(const char* text, int32_t code)
{
    char message[256];
    std::snprintf(message, sizeof message, "%s 0x%x", text, static_cast<unsigned>(code));
    showMessage("Error!", message);
}

void deleteTextureSlots(int32_t count)
{
    glDeleteTextures(count, textureSlots);
}
