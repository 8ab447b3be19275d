/*
 * Turns GIF, TIFF, WebP and BMP pictures held in memory into packed RGB, three bytes a pixel, with
 * transparency resolved over black. Each decoder checks the stated size with tooLarge before it
 * makes its pixel buffer, and on failure returns false with the reason in error. WebP and BMP hand
 * the whole buffer to their reader, while the TIFF and GIF libraries pull bytes through callbacks
 * that share a small cursor struct. That struct lives on the decoder's stack, so the library
 * handle has to be closed before the decoder returns.
 */
#include "picture_formats.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <tiffio.h>
#include <webp/decode.h>

#include "platform/bmp_decode.h"

namespace {

// libtiff reads through these from a buffer in memory.
struct TiffMemory {
    // Borrowed from the caller of decodeTiff; tiffClose therefore has nothing to release.
    const std::vector<uint8_t>* bytes;
    toff_t at;
    // The first message libtiff reports; decodeTiff also reads it as a sign of failure, so it is
    // cleared before the pixels are read.
    std::string error;
};

tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t size)
{
    TiffMemory& m = *static_cast<TiffMemory*>(handle);
    toff_t available = m.at < m.bytes->size() ? m.bytes->size() - m.at : 0;
    // A negative size counts as zero, and a read near the end is cut short: with 10 bytes, at 8
    // and size 5, it gives 2. The short count is how libtiff learns that the data ended.
    tmsize_t n = tmsize_t(std::min<toff_t>(toff_t(std::max<tmsize_t>(size, 0)), available));
    std::memcpy(out, m.bytes->data() + m.at, size_t(n));
    m.at += toff_t(n);
    return n;
}

// The picture is opened for reading only, so no byte is ever accepted.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    TiffMemory& m = *static_cast<TiffMemory*>(handle);
    // toff_t is unsigned, so a backward seek arrives as a huge offset and the sum wraps to the
    // right place: from 100, an offset of -10 lands on 90. A position past the end is kept, and
    // tiffRead then finds nothing available there.
    toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m.at : m.bytes->size();
    m.at = base + offset;
    return m.at;
}

int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TiffMemory*>(handle)->bytes->size(); }
// Zero means that mapping is not offered, so libtiff goes through tiffRead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}

int tiffError(TIFF*, void* data, const char*, const char* format, va_list args)
{
    TiffMemory& m = *static_cast<TiffMemory*>(data);
    // Later errors are mostly consequences of the first, so only that one is kept, cut to fit the
    // buffer.
    if (m.error.empty()) {
        char text[300];
        std::vsnprintf(text, sizeof text, format, args);
        m.error = text;
    }
    // Nonzero marks the message as handled, which keeps libtiff from passing it on to its global
    // handler and printing it.
    return 1;
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct GifMemory {
    const std::vector<uint8_t>* bytes;
    // Moves only by what gifRead copied, so it never passes the size and the subtraction there
    // cannot wrap.
    size_t at;
};

int gifRead(GifFileType* gif, GifByteType* out, int size)
{
    GifMemory& m = *static_cast<GifMemory*>(gif->UserData);
    size_t n = std::min(size_t(std::max(size, 0)), m.bytes->size() - m.at);
    std::memcpy(out, m.bytes->data() + m.at, n);
    m.at += n;
    return int(n);
}

std::string gifError(int code)
{
    const char* text = GifErrorString(code);
    return std::string("not a readable GIF: ") + (text ? text : "damaged");
}

// The first image of a GIF, drawn on its logical screen over black; transparent pixels stay black.
bool readFirstGifImage(GifFileType* gif, RgbPicture& picture, std::string& error)
{
    // No colour index is negative, so -1 matches no pixel until an extension names a transparent
    // one.
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return error = gifError(gif->Error), false;
        if (record == TERMINATE_RECORD_TYPE)
            return error = "a GIF without any image", false;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return error = gifError(gif->Error), false;
            // A giflib block starts with its length. Byte 1 holds the flags, whose lowest bit says
            // that a transparent index is given, and byte 4 is that index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1))
                transparent = block[4];
            // The remaining sub-blocks must be read up to the null one, or the next record type
            // would be read from the middle of this extension.
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return error = gifError(gif->Error), false;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return error = gifError(gif->Error), false;
        const GifImageDesc& image = gif->Image;
        // A logical screen without a size falls back to the image's own.
        int screenWidth = gif->SWidth > 0 ? gif->SWidth : image.Width;
        int screenHeight = gif->SHeight > 0 ? gif->SHeight : image.Height;
        // Both sizes are checked because they are independent: the screen sets the picture's
        // memory, the image sets the line buffer and the loops.
        if (tooLarge(screenWidth, screenHeight, error) || tooLarge(image.Width, image.Height, error))
            return false;
        // An image's own colour table takes precedence over the one shared by the file.
        const ColorMapObject* colours = image.ColorMap ? image.ColorMap : gif->SColorMap;
        if (!colours || image.Width <= 0 || image.Height <= 0)
            return error = "a GIF image without colours or size", false;
        picture.width = screenWidth;
        picture.height = screenHeight;
        picture.rgb.assign(size_t(screenWidth) * size_t(screenHeight) * 3, 0);
        std::vector<GifPixelType> line(size_t(image.Width));
        // Interlaced images come in four passes of rows.
        const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        int passes = image.Interlace ? 4 : 1;
        // giflib hands out lines in stored order, so y has to follow the passes. For 10 interlaced
        // rows that is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        for (int pass = 0; pass < passes; ++pass)
            for (int y = image.Interlace ? starts[pass] : 0; y < image.Height; y += image.Interlace ? steps[pass] : 1) {
                // Every line is decoded, even one that falls outside the screen, since the
                // compressed data can only be read in sequence.
                if (DGifGetLine(gif, line.data(), image.Width) == GIF_ERROR)
                    return error = gifError(gif->Error), false;
                int row = image.Top + y;
                if (row < 0 || row >= screenHeight)
                    continue;
                for (int x = 0; x < image.Width; ++x) {
                    int column = image.Left + x, index = line[size_t(x)];
                    // Skipped pixels keep the black that the picture was filled with; an index
                    // beyond the colour table is treated the same way.
                    if (column < 0 || column >= screenWidth || index == transparent || index >= colours->ColorCount)
                        continue;
                    uint8_t* out = &picture.rgb[(size_t(row) * size_t(screenWidth) + size_t(column)) * 3];
                    out[0] = colours->Colors[index].Red;
                    out[1] = colours->Colors[index].Green;
                    out[2] = colours->Colors[index].Blue;
                }
            }
        return true;
    }
}

}  // namespace

bool tooLarge(int64_t width, int64_t height, std::string& error)
{
    // The sides are tested first, so the product is only formed from bounded values. Zero and
    // negative sizes pass, and callers that can meet them check separately.
    if (width <= maxImportSide && height <= maxImportSide && width * height <= maxImportPixels)
        return false;
    error = "picture of " + std::to_string(width) + " x " + std::to_string(height) + " is larger than " +
            std::to_string(maxImportSide) + " pixels on a side or " + std::to_string(maxImportPixels) + " in all";
    return true;
}

void flattenRgbaOverBlack(RgbPicture& picture)
{
    // Each pixel's three bytes go where the earlier ones ended, so the pixels move down in place.
    const size_t pixels = size_t(picture.width) * size_t(picture.height);
    uint8_t* p = picture.rgb.data();
    // Going forward is what makes this work: pixel 1 reads bytes 4 to 7 and writes 3 to 5, so no
    // write reaches a byte still to be read.
    for (size_t i = 0; i < pixels; ++i)
        for (size_t c = 0; c < 3; ++c)
            p[i * 3 + c] = overBlack(p[i * 4 + c], p[i * 4 + 3]);
    picture.rgb.resize(pixels * 3);
}

bool decodeWebp(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error)
{
    int width = 0, height = 0;
    // Reads only the header, so an oversized picture is refused before WebPDecodeRGBA allocates
    // its pixels.
    if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height))
        return error = "not a readable WebP picture", false;
    if (tooLarge(width, height, error))
        return false;
    uint8_t* rgba = WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height);
    if (!rgba)
        return error = "not a readable WebP picture: its image data is damaged", false;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
        for (int c = 0; c < 3; ++c)
            picture.rgb[i * 3 + size_t(c)] = overBlack(rgba[i * 4 + size_t(c)], rgba[i * 4 + 3]);
    // The buffer belongs to libwebp's allocator, so it is released with its own function.
    WebPFree(rgba);
    return true;
}

bool decodeTiff(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error)
{
    TiffMemory memory{&bytes, 0, ""};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, &memory);
    // No single block the reader takes for a strip or a tile may be larger than the largest picture.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, maxImportPixels * 8);
    // The "m" in the mode turns off memory mapping.
    TIFF* tiff = TIFFClientOpenExt("picture", "rm", &memory, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                   tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return error = "not a readable TIFF picture: " + memory.error, false;
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    char why[1024] = "";
    bool readable = width > 0 && height > 0 && !tooLarge(width, height, error) && TIFFRGBAImageOK(tiff, why);
    if (readable) {
        // The RGBA reader gives alpha premultiplied, which is the colour over black. It stops at the first
        // strip or tile that it cannot read, where it would otherwise leave the rest of the picture black.
        // An error reported while opening the file did not stop libtiff there; only the read's own count.
        std::vector<uint32_t> raster(size_t(width) * height);
        memory.error.clear();
        // ORIENTATION_TOPLEFT puts the top row first in the raster; libtiff's plain RGBA call
        // starts at the bottom.
        readable = TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 1) == 1 &&
                   memory.error.empty();
        if (readable) {
            picture.width = int(width);
            picture.height = int(height);
            picture.rgb.resize(raster.size() * 3);
            for (size_t i = 0; i < raster.size(); ++i) {
                picture.rgb[i * 3] = uint8_t(TIFFGetR(raster[i]));
                picture.rgb[i * 3 + 1] = uint8_t(TIFFGetG(raster[i]));
                picture.rgb[i * 3 + 2] = uint8_t(TIFFGetB(raster[i]));
            }
        }
    }
    TIFFClose(tiff);
    // A message from tooLarge is already in error and is kept. Otherwise the reason from
    // TIFFRGBAImageOK comes first, then libtiff's own error.
    if (!readable && error.empty())
        error = std::string("not a readable TIFF picture: ") +
                (why[0] ? why : memory.error.empty() ? "no image in it" : memory.error.c_str());
    return readable;
}

bool decodeBmp(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error)
{
    // The size is read from the header first, so that a huge picture is refused before the reader takes its
    // memory.
    if (bytes.size() < 26)
        return error = "not a readable BMP picture: its header is cut short", false;
    // The info header starts at byte 14 with its own length, lowest byte first: 40 0 0 0 gives 40.
    uint32_t headerSize = bytes[14] | bytes[15] << 8 | bytes[16] << 16 | uint32_t(bytes[17]) << 24;
    int64_t width = 0, height = 0;
    // The 12-byte header stores its sizes in 16 bits each; the longer ones use signed 32-bit
    // fields.
    if (headerSize == 12) {
        width = bytes[18] | bytes[19] << 8;
        height = bytes[20] | bytes[21] << 8;
    } else {
        int32_t w, h;
        std::memcpy(&w, &bytes[18], 4);
        std::memcpy(&h, &bytes[22], 4);
        // A negative height marks rows stored from the top down. Widening before abs matters, as
        // the lowest 32-bit value has no positive counterpart in 32 bits.
        width = std::abs(int64_t(w));
        height = std::abs(int64_t(h));
    }
    if (tooLarge(width, height, error))
        return false;
    std::string why;
    // Leaves four bytes a pixel in picture.rgb, which the flattening below reduces to three.
    if (!decodeBmpRgba(bytes.data(), bytes.size(), picture.width, picture.height, picture.rgb, why))
        return error = "not a readable BMP picture: " + why, false;
    flattenRgbaOverBlack(picture);
    return true;
}

bool decodeGif(const std::vector<uint8_t>& bytes, RgbPicture& picture, std::string& error)
{
    GifMemory memory{&bytes, 0};
    int code = 0;
    GifFileType* gif = DGifOpen(&memory, gifRead, &code);
    if (!gif)
        return error = gifError(code), false;
    // Every outcome comes back here, so the one close below serves success and failure alike.
    bool read = readFirstGifImage(gif, picture, error);
    DGifCloseFile(gif, &code);
    return read;
}
