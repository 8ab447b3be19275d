#include "platform/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

// libjpeg reports a fatal error by calling error_exit, which must not return; it leaves through longjmp
// back to the decoding function, which then releases the decoder.
struct ErrorTrap {
    jpeg_error_mgr manager;  // first: the library hands back a pointer to it
    std::jmp_buf exit;
    JpegStatus status;
    JpegStatus firstWarning;
};

// Code reported when the picture's size is not the one the caller allocated for.
constexpr int32_t sizeMismatchCode = JMSG_LASTMSGCODE + 1;

static void keepMessage(j_common_ptr info, JpegStatus& status)
{
    status.code = info->err->msg_code;
    info->err->format_message(info, status.text);
}

static void onError(j_common_ptr info)
{
    ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
    keepMessage(info, trap->status);
    std::longjmp(trap->exit, 1);
}

// Level -1 is a warning (damaged data the decoder works past); higher levels are trace output.
static void onMessage(j_common_ptr info, int level)
{
    ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
    if (level < 0 && trap->firstWarning.code == 0)
        keepMessage(info, trap->firstWarning);
}

// Set before the decompressor is created, which can fail already (a library of another version). The
// record starts zeroed, so destroying one that was never created releases nothing.
static void routeErrors(jpeg_decompress_struct& info, ErrorTrap& trap)
{
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = onError;
    trap.manager.emit_message = onMessage;
}

static void fillOpaqueBlack(uint8_t* rgba, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i) {
        std::memset(rgba + i * 4, 0, 3);
        rgba[i * 4 + 3] = 255;
    }
}

JpegStatus readJpegSize(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height)
{
    jpeg_decompress_struct info{};
    ErrorTrap trap{};
    routeErrors(info, trap);
    if (setjmp(trap.exit)) {
        jpeg_destroy_decompress(&info);
        return trap.status;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    *width = static_cast<int32_t>(info.image_width);
    *height = static_cast<int32_t>(info.image_height);
    jpeg_destroy_decompress(&info);
    return trap.status;
}

JpegStatus decodeJpeg(const uint8_t* bytes, size_t size, uint8_t* rgba, int32_t width, int32_t height)
{
    jpeg_decompress_struct info{};
    ErrorTrap trap{};
    const size_t stride = static_cast<size_t>(width) * 4;
    volatile int32_t rowsDone = 0;  // read after a longjmp, so kept out of registers
    routeErrors(info, trap);
    if (setjmp(trap.exit)) {
        jpeg_destroy_decompress(&info);
        fillOpaqueBlack(rgba + rowsDone * stride, static_cast<size_t>(height - rowsDone) * width);
        return trap.status;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;  // greyscale input is expanded to RGBA as well
    jpeg_start_decompress(&info);
    if (info.output_width != static_cast<JDIMENSION>(width) || info.output_height != static_cast<JDIMENSION>(height) ||
        info.output_components != 4) {
        trap.status.code = sizeMismatchCode;
        std::snprintf(trap.status.text, sizeof trap.status.text, "picture is %ux%u, expected %dx%d",
                      info.output_width, info.output_height, width, height);
        jpeg_destroy_decompress(&info);
        fillOpaqueBlack(rgba, static_cast<size_t>(width) * height);
        return trap.status;
    }
    while (rowsDone < height) {
        JSAMPROW row = rgba + rowsDone * stride;
        JDIMENSION rows = jpeg_read_scanlines(&info, &row, 1);
        if (rows == 0)  // only a suspending source stops early, and the memory source never suspends
            break;
        rowsDone = rowsDone + static_cast<int32_t>(rows);
    }
    fillOpaqueBlack(rgba + rowsDone * stride, static_cast<size_t>(height - rowsDone) * width);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return trap.firstWarning;
}
