#include "platform/jpeg_files.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return; it leaves through longjmp
// back to the reading function, which then releases the decoder.
struct ErrorTrap {
    jpeg_error_mgr manager;  // first: the library hands back a pointer to it
    std::jmp_buf jump;
    JpegFileResult result;
    std::string damage;  // the first warning that pixels are lost; empty: none
};

void onError(j_common_ptr info)
{
    ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    trap->result.fault = info->err->msg_code == JERR_NO_BACKING_STORE ? JpegFileFault::outOfMemory
                                                                      : JpegFileFault::unreadable;
    trap->result.text = text;
    std::longjmp(trap->jump, 1);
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
void onMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    // The caller puts its own "warning:" before it.
    const char* said = std::strncmp(text, "Warning: ", 9) == 0 ? text + 9 : text;
    std::vector<std::string>& warnings = trap->result.warnings;
    if (losesPixels(info->err->msg_code)) {
        if (trap->damage.empty())
            trap->damage = said;
    } else if (std::find(warnings.begin(), warnings.end(), said) == warnings.end()) {
        warnings.push_back(said);
    }
}

// Set before the decompressor is created, which can fail already (a library of another version). The
// record starts zeroed, so destroying one that was never created releases nothing.
void routeErrors(jpeg_decompress_struct& info, ErrorTrap& trap)
{
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = onError;
    trap.manager.emit_message = onMessage;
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

}  // namespace

std::vector<uint8_t> encodeJpegFile(const uint8_t* rgb, int32_t width, int32_t height, int32_t quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr jerr;
    info.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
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
        JSAMPROW row = const_cast<uint8_t*>(rgb) + size_t(info.next_scanline) * size_t(width) * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

// Warnings come with the decoding, which reads the header again: only a fault that stops the reading is
// told here.
JpegFileResult readJpegFileHeader(const uint8_t* bytes, size_t size, JpegFileHeader& header)
{
    jpeg_decompress_struct info{};
    ErrorTrap trap{};
    routeErrors(info, trap);
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        return {trap.result.fault, trap.result.text, {}};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    header.width = int32_t(info.image_width);
    header.height = int32_t(info.image_height);
    for (unsigned eighths = 1; eighths <= 8; ++eighths) {
        info.scale_num = eighths;
        info.scale_denom = 8;
        jpeg_calc_output_dimensions(&info);
        header.scaledWidth[eighths] = int32_t(info.output_width);
        header.scaledHeight[eighths] = int32_t(info.output_height);
    }
    jpeg_destroy_decompress(&info);
    return {};
}

JpegFileResult decodeJpegFile(const uint8_t* bytes, size_t size, int32_t eighths, int64_t workMemory, int32_t& width,
                              int32_t& height, std::vector<uint8_t>& rgb)
{
    jpeg_decompress_struct info{};
    ErrorTrap trap{};
    routeErrors(info, trap);
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        return trap.result;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = long(workMemory);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.scale_num = unsigned(eighths);
    info.scale_denom = 8;
    // libjpeg turns greyscale and YCbCr into RGB itself, but gives CMYK and YCCK only as CMYK.
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    width = int32_t(info.output_width);
    height = int32_t(info.output_height);
    rgb.assign(size_t(width) * size_t(height) * 3, 0);
    // The row of inks comes from libjpeg's own pool, which jpeg_destroy_decompress frees on every path.
    JSAMPARRAY inks = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                       info.output_width * 4, 1)
                           : nullptr;
    while (info.output_scanline < info.output_height) {
        uint8_t* out = rgb.data() + size_t(info.output_scanline) * size_t(width) * 3;
        JSAMPROW row = cmyk ? inks[0] : out;
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk)
            inksToRgb(inks[0], out, info.output_width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (!trap.damage.empty()) {
        trap.result.fault = JpegFileFault::damaged;
        trap.result.text = trap.damage;
    }
    return trap.result;
}
