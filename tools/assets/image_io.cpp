#include "image_io.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

#include "picture_formats.h"
#include "platform/jpeg_files.h"
#include "shell/file_io.h"
#include "shell/file_kind.h"

namespace {

// The largest JPEG read, at a reduced scale; libjpeg skips the detail that scaling down throws away, so
// the pixels it gives stay within the import limit.
constexpr int64_t largestReducedSide = 16384;
// The memory libjpeg may take for its own work: the coefficients of a progressive file, held whole, come
// to 6 bytes a pixel at full colour resolution (1.6 GB at 16384 x 16384).
constexpr int64_t largestJpegWork = 1L << 30;

// The eighths of its size a JPEG is decoded at: all of them when it fits the import limit; else the fewest
// whose decoding covers the size wanted on both sides, or the most that fit the limit.
int decodeEighths(const JpegFileHeader& header, int wantWidth, int wantHeight)
{
    std::string unused;
    if (!tooLarge(header.width, header.height, unused))
        return 8;
    int chosen = 1;
    for (int eighths = 1; eighths < 8; ++eighths) {
        int width = header.scaledWidth[eighths], height = header.scaledHeight[eighths];
        if (eighths > 1 && tooLarge(width, height, unused))
            break;
        chosen = eighths;
        if (wantWidth > 0 && width >= wantWidth && height >= wantHeight)
            break;
    }
    return chosen;
}

bool decodeJpeg(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error, PictureReading& reading)
{
    JpegFileHeader header;
    JpegFileResult result = readJpegFileHeader(bytes.data(), bytes.size(), header);
    if (result.fault != JpegFileFault::none) {
        error = "not a readable JPEG: " + result.text;
        return false;
    }
    reading.fileWidth = header.width;
    reading.fileHeight = header.height;
    if (header.width > largestReducedSide || header.height > largestReducedSide) {
        error = "JPEG picture of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                " is larger than " + std::to_string(largestReducedSide) +
                " pixels on a side, the most read (at a reduced scale)";
        return false;
    }
    reading.eighths = decodeEighths(header, reading.width, reading.height);
    result = decodeJpegFile(bytes.data(), bytes.size(), reading.eighths, largestJpegWork, picture.width,
                            picture.height, picture.rgb);
    reading.warnings = result.warnings;
    switch (result.fault) {
    case JpegFileFault::none:
        return true;
    case JpegFileFault::unreadable:
        error = "not a readable JPEG: " + result.text;
        break;
    case JpegFileFault::outOfMemory:
        error = "a progressive JPEG of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                " needs more than " + std::to_string(largestJpegWork >> 20) + " MB to decode";
        break;
    case JpegFileFault::damaged:
        error = "a damaged JPEG, cut short or with lost data: " + result.text;
        break;
    }
    return false;
}

// libpng reads from the bytes in memory and reports errors by a jump back to readPng.
struct PngSource {
    // at counts the bytes already handed out and does not pass the end, as pngRead checks before
    // it moves on.
    const std::vector<uint8_t>* bytes;
    size_t at;
    std::string message;
};

void pngRead(png_structp png, png_bytep out, png_size_t size)
{
    PngSource& source = *static_cast<PngSource*>(png_get_io_ptr(png));
    // Compares with what is left rather than adding size to at, so that a huge size cannot
    // overflow the sum.
    if (size > source.bytes->size() - source.at)
        png_error(png, "the file ends early");
    std::memcpy(out, source.bytes->data() + source.at, size);
    source.at += size;
}

void pngError(png_structp png, png_const_charp message)
{
    // Kept in the source so that readPng can add it to its reason after the jump.
    static_cast<PngSource*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

// Warnings are dropped, so a PNG that causes nothing worse is read without a word.
void pngWarning(png_structp, png_const_charp) {}

// Everything it writes after setjmp lives outside its own frame (source, rows, picture), as a jump back
// requires. The pixels come as 8-bit RGBA: palettes and grey expanded, 16-bit samples scaled with
// rounding; the stored values are taken as they stand, with no gamma applied, as viewers show them.
bool readPng(png_structp png, png_infop info, PngSource& source, std::vector<png_bytep>& rows, RgbPicture& picture,
             std::string& error)
{
    if (setjmp(png_jmpbuf(png))) {
        error = "not a readable PNG: " + source.message;
        return false;
    }
    png_set_read_fn(png, &source, pngRead);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (tooLarge(width, height, error))
        return false;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    picture.width = int(width);
    picture.height = int(height);
    picture.rgb.assign(size_t(width) * height * 4, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = picture.rgb.data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    flattenRgbaOverBlack(picture);
    return true;
}

bool decodePng(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error)
{
    PngSource source{&bytes, 0, ""};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null when either of the two creations fails, so one test covers both.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "not enough memory to read a PNG";
        return false;
    }
    // Declared here rather than in readPng, so that a jump cannot skip its destructor. The libpng
    // state is likewise released here, whether the reading worked or not.
    std::vector<png_bytep> rows;
    bool read = readPng(png, info, source, rows, picture, error);
    png_destroy_read_struct(&png, &info, nullptr);
    return read;
}

// What the bytes are instead of a picture.
bool refuseFormat(const FileFormat& format, std::string& error)
{
    error = (format.name[0] ? describedFormat(format) + ", not a picture" : std::string("not a picture")) +
            " (PNG, JPEG, WebP, TIFF, BMP and GIF are read)";
    return false;
}

}  // namespace

std::vector<uint8_t> encodeJpeg(const RgbPicture& picture, int quality)
{
    return encodeJpegFile(picture.rgb.data(), picture.width, picture.height, quality);
}

bool decodePicture(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error,
                   PictureReading* reading)
{
    PictureReading unused;
    PictureReading& read = reading ? *reading : unused;
    read.eighths = 8;
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return decodeJpeg(bytes, picture, error, read);
    bool decoded = false;
    FileFormat sniffed = sniffFormat(bytes.data(), bytes.size());
    std::string format = sniffed.name;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSignature, 8) == 0)
        decoded = decodePng(bytes, picture, error);
    else if (format == "WebP picture")
        decoded = decodeWebp(bytes, picture, error);
    else if (format == "TIFF picture")
        decoded = decodeTiff(bytes, picture, error);
    else if (format == "BMP picture")
        decoded = decodeBmp(bytes, picture, error);
    else if (format == "GIF picture")
        decoded = decodeGif(bytes, picture, error);
    else
        return refuseFormat(sniffed, error);
    read.fileWidth = picture.width;
    read.fileHeight = picture.height;
    return decoded;
}

std::vector<uint8_t> encodePng(const RgbPicture& picture, const std::vector<uint8_t>& alpha)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgba;
    // alpha holds one byte for each pixel, in the picture's order; when it is empty the PNG is
    // written as RGB without an alpha channel.
    if (!alpha.empty()) {
        image.format = PNG_FORMAT_RGBA;
        rgba.reserve(alpha.size() * 4);
        for (size_t i = 0; i < alpha.size(); ++i)
            rgba.insert(rgba.end(), {picture.rgb[i * 3], picture.rgb[i * 3 + 1], picture.rgb[i * 3 + 2], alpha[i]});
    }
    const uint8_t* pixels = rgba.empty() ? picture.rgb.data() : rgba.data();
    png_alloc_size_t size = 0;
    // With no memory given, the call works out the size needed. The second call must get the same
    // pixels and settings for that size to hold. A row stride of 0 means rows packed without gaps.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, nullptr))
        return {};
    // The second call sets size to the bytes really written, so the list is cut to that.
    bytes.resize(size);
    return bytes;
}

bool writePng(const std::string& path, const RgbPicture& picture, std::string& error, const std::vector<uint8_t>& alpha)
{
    std::vector<uint8_t> bytes = encodePng(picture, alpha);
    if (bytes.empty()) {
        error = "cannot write '" + path + "': libpng could not encode the picture";
        return false;
    }
    return writeWholeFile(path, bytes, error);
}
