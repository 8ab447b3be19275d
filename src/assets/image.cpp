#include "assets/image.h"

#include "assets/arena.h"
#include "assets/jpeg_decode.h"
#include "shell/shell.h"

#include <cstdint>
#include <cstdio>

// libjpeg-turbo keeps no process-wide state: each decode sets up and releases its own decompressor, so
// there is nothing to prepare here. The step stays so that both start-up sequences read as before.
void initJpegDecoder() {}

// The box carries the decoder's code only; standard error gets the entry and the decoder's own words.
static void reportJpegFailure(const char* name, uint32_t size, const JpegStatus& status)
{
    std::fprintf(stderr, "afterglow: %s: %s\n", name, size == 0 ? "not in the pack, or empty" : status.text);
    showError("IJL error #", status.code);
}

void loadImage(const char* name, Image* image)
{
    uint32_t size = extractToScratch(name);
    int32_t width = 0, height = 0;
    JpegStatus header = readJpegSize(scratchBuffer, size, &width, &height);
    if (header.code != 0) {
        reportJpegFailure(name, size, header);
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
        reportJpegFailure(name, size, body);
}

void showError(const char* text, int32_t code)
{
    char message[256];
    std::snprintf(message, sizeof message, "%s 0x%x", text, static_cast<unsigned>(code));
    showMessage("Error!", message);
}
