// JPEG decoding from memory on libjpeg-turbo, into the layout of an Image: RGBA with alpha 255, top row
// first, rows back to back. Baseline and progressive, colour and greyscale, any size.
#pragma once

#include <cstddef>
#include <cstdint>

struct JpegStatus {
    int32_t code = 0;     // 0: success; otherwise the decoder's message code
    char text[200] = {};  // the decoder's own words for it
};

// Reads the header only, for the picture's size.
JpegStatus readJpegSize(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height);

// Decodes the whole picture into rgba, width * height * 4 bytes, where width and height are what
// readJpegSize gave for the same bytes. Rows the decoder did not reach are left opaque black. A picture
// that decodes with a warning (damaged data the decoder went past) reports the first warning.
JpegStatus decodeJpeg(const uint8_t* bytes, size_t size, uint8_t* rgba, int32_t width, int32_t height);
