#include "image_io.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "picture_formats.h"
#include "shell/file_io.h"
#include "shell/file_kind.h"

namespace {

// The largest JPEG read, at a reduced scale; libjpeg skips the detail that scaling down throws away, so
// the pixels it gives stay within the import limit.
constexpr int64_t largestReducedSide = 16384;
// The memory libjpeg may take for its own work: the coefficients of a progressive file, held whole, come
// to 6 bytes a pixel at full colour resolution (1.6 GB at 16384 x 16384).
constexpr long largestJpegWork = 1L << 30;

struct JpegError {
    jpeg_error_mgr manager;  // first: the library hands back a pointer to it
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char damage[JMSG_LENGTH_MAX];         // the first warning that pixels are lost; empty: none
    std::vector<std::string>* warnings;   // the others, each once
};

void onJpegError(j_common_ptr info)
{
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    longjmp(error->jump, 1);
}

// The warnings by which libjpeg says that it went past damaged or missing picture data, filling what it
// lost with grey: a cut file, a scan that ends early, codes that do not decode. Its other warnings are
// about markers that it reads around, and the picture is whole.
bool losesPixels(int code)
{
    switch (code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:  // also where a damaged scan made the decoder stop short of its end
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:
        return false;
    }
}

// Level -1 is a warning; higher levels are trace output, which is never shown. libjpeg would print
// warnings on standard error itself, without the file's name; they are kept for the caller instead.
void onJpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    // The caller puts its own "warning:" before it.
    const char* said = std::strncmp(text, "Warning: ", 9) == 0 ? text + 9 : text;
    if (losesPixels(info->err->msg_code)) {
        if (!error->damage[0])
            std::snprintf(error->damage, sizeof error->damage, "%s", said);
    } else if (std::find(error->warnings->begin(), error->warnings->end(), said) == error->warnings->end()) {
        error->warnings->push_back(said);
    }
}

// Photoshop and the programs after it write CMYK JPEGs with an Adobe marker and every ink inverted (255 is
// no ink); files without the marker hold the inks as they are. Without a colour profile, each channel is
// the light its ink and the black let through.
void inksToRgb(const uint8_t* inks, uint8_t* rgb, JDIMENSION width, bool inverted)
{
    // The light through an ink v is 255 - v, which on a byte is v ^ 255; one flip for the whole row keeps
    // the per-pixel work free of tests.
    const int flip = inverted ? 0 : 255;
    for (JDIMENSION x = 0; x < width; ++x, inks += 4, rgb += 3) {
        int k = inks[3] ^ flip;
        rgb[0] = uint8_t(((inks[0] ^ flip) * k + 127) / 255);
        rgb[1] = uint8_t(((inks[1] ^ flip) * k + 127) / 255);
        rgb[2] = uint8_t(((inks[2] ^ flip) * k + 127) / 255);
    }
}

// The eighths of its size a JPEG is decoded at: all of them when it fits the import limit; else the fewest
// whose decoding covers the size wanted on both sides, or the most that fit the limit.
unsigned decodeEighths(jpeg_decompress_struct& info, int wantWidth, int wantHeight)
{
    std::string unused;
    if (!tooLarge(info.image_width, info.image_height, unused))
        return 8;
    unsigned chosen = 1;
    for (unsigned eighths = 1; eighths < 8; ++eighths) {
        info.scale_num = eighths;
        info.scale_denom = 8;
        jpeg_calc_output_dimensions(&info);
        if (eighths > 1 && tooLarge(info.output_width, info.output_height, unused))
            break;
        chosen = eighths;
        if (wantWidth > 0 && info.output_width >= JDIMENSION(wantWidth) && info.output_height >= JDIMENSION(wantHeight))
            break;
    }
    return chosen;
}

bool decodeJpeg(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error, PictureReading& reading)
{
    jpeg_decompress_struct info;
    JpegError jerr{};
    info.err = jpeg_std_error(&jerr.manager);
    jerr.manager.error_exit = onJpegError;
    jerr.manager.emit_message = onJpegMessage;
    jerr.warnings = &reading.warnings;
    if (setjmp(jerr.jump)) {
        error = jerr.manager.msg_code == JERR_NO_BACKING_STORE
                    ? "a progressive JPEG of " + std::to_string(info.image_width) + " x " +
                          std::to_string(info.image_height) + " needs more than " +
                          std::to_string(largestJpegWork >> 20) + " MB to decode"
                    : std::string("not a readable JPEG: ") + jerr.message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = largestJpegWork;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    reading.fileWidth = int(info.image_width);
    reading.fileHeight = int(info.image_height);
    if (info.image_width > largestReducedSide || info.image_height > largestReducedSide) {
        error = "JPEG picture of " + std::to_string(info.image_width) + " x " + std::to_string(info.image_height) +
                " is larger than " + std::to_string(largestReducedSide) +
                " pixels on a side, the most read (at a reduced scale)";
        jpeg_destroy_decompress(&info);
        return false;
    }
    reading.eighths = int(decodeEighths(info, reading.width, reading.height));
    info.scale_num = unsigned(reading.eighths);
    info.scale_denom = 8;
    // libjpeg turns greyscale and YCbCr into RGB itself, but gives CMYK and YCCK only as CMYK.
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    picture.width = int(info.output_width);
    picture.height = int(info.output_height);
    picture.rgb.assign(size_t(picture.width) * picture.height * 3, 0);
    // The row of inks comes from libjpeg's own pool, which jpeg_destroy_decompress frees on every path.
    JSAMPARRAY inks = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                       info.output_width * 4, 1)
                           : nullptr;
    while (info.output_scanline < info.output_height) {
        uint8_t* out = picture.rgb.data() + size_t(info.output_scanline) * picture.width * 3;
        JSAMPROW row = cmyk ? inks[0] : out;
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk)
            inksToRgb(inks[0], out, info.output_width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (jerr.damage[0]) {
        error = std::string("a damaged JPEG, cut short or with lost data: ") + jerr.damage;
        return false;
    }
    return true;
}

// libpng reads from the bytes in memory and reports errors by a jump back to readPng.
struct PngSource {
    const std::vector<uint8_t>* bytes;
    size_t at;
    std::string message;
};

void pngRead(png_structp png, png_bytep out, png_size_t size)
{
    PngSource& source = *static_cast<PngSource*>(png_get_io_ptr(png));
    if (size > source.bytes->size() - source.at)
        png_error(png, "the file ends early");
    std::memcpy(out, source.bytes->data() + source.at, size);
    source.at += size;
}

void pngError(png_structp png, png_const_charp message)
{
    static_cast<PngSource*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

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
    // Alpha is flattened over black in place: each pixel's three bytes go where the earlier ones ended.
    uint8_t* p = picture.rgb.data();
    for (size_t i = 0; i < size_t(width) * height; ++i)
        for (int c = 0; c < 3; ++c)
            p[i * 3 + size_t(c)] = overBlack(p[i * 4 + size_t(c)], p[i * 4 + 3]);
    picture.rgb.resize(size_t(width) * height * 3);
    return true;
}

bool decodePng(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error)
{
    PngSource source{&bytes, 0, ""};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "not enough memory to read a PNG";
        return false;
    }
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
    jpeg_compress_struct info;
    jpeg_error_mgr jerr;
    info.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(picture.width);
    info.image_height = JDIMENSION(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Full-resolution chroma keeps coloured lettering and thin lines clean.
    for (int c = 0; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    info.optimize_coding = TRUE;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(picture.rgb.data()) + size_t(info.next_scanline) * picture.width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return bytes;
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
    if (!alpha.empty()) {
        image.format = PNG_FORMAT_RGBA;
        rgba.reserve(alpha.size() * 4);
        for (size_t i = 0; i < alpha.size(); ++i)
            rgba.insert(rgba.end(), {picture.rgb[i * 3], picture.rgb[i * 3 + 1], picture.rgb[i * 3 + 2], alpha[i]});
    }
    const uint8_t* pixels = rgba.empty() ? picture.rgb.data() : rgba.data();
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, nullptr))
        return {};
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
