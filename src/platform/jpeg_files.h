// JPEG files for the tools, on libjpeg-turbo: pictures encoded at a quality, and pictures from outside
// read whole, at a reduced scale if asked, CMYK among them, with what the decoder warned of. Pixels are
// RGB, three bytes each, top row first, rows back to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Baseline with 4:4:4 colour, optimised Huffman tables and the exact integer DCT, at quality 1..100: the
// same pixels give the same bytes.
std::vector<uint8_t> encodeJpegFile(const uint8_t* rgb, int32_t width, int32_t height, int32_t quality);

enum class JpegFileFault {
    none,
    unreadable,   // not a JPEG, or an error the decoder stopped at
    outOfMemory,  // its decoding needs more work memory than allowed (the coefficients of a progressive file)
    damaged,      // decoded, but with pixels lost: cut short, or data among it that does not decode
};

struct JpegFileResult {
    JpegFileFault fault = JpegFileFault::none;
    std::string text;                   // the decoder's words for the fault ("Warning: " left off)
    std::vector<std::string> warnings;  // about markers it read around, each once: the picture is whole
};

// What a file's header says: its size, and the size it decodes to at each scale of eighths / 8.
struct JpegFileHeader {
    int32_t width = 0, height = 0;
    int32_t scaledWidth[9] = {}, scaledHeight[9] = {};  // by eighths, 1 to 8
};

JpegFileResult readJpegFileHeader(const uint8_t* bytes, size_t size, JpegFileHeader& header);

// Decodes the whole picture at eighths / 8 of its size (1 to 8) into rgb, which it sizes, with at most
// workMemory bytes of the decoder's own. Greyscale and YCbCr come as the decoder gives them; CMYK and
// YCCK as the light each ink and the black let through, with no colour profile.
JpegFileResult decodeJpegFile(const uint8_t* bytes, size_t size, int32_t eighths, int64_t workMemory, int32_t& width,
                              int32_t& height, std::vector<uint8_t>& rgb);
