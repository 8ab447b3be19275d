#include "captured_frame.h"

#include <GL/gl.h>

extern "C" {
#include <libswscale/swscale.h>
}

static bool toVideo(const RenderOptions& options)
{
    return !options.video.empty();
}

size_t capturedFrameBytes(const RenderOptions& options)
{
    size_t pixels = size_t(options.width) * size_t(options.height);
    // Each chroma plane has a quarter of the pixels: 1920x1080 takes 3110400 bytes as video and
    // 8294400 as RGBA.
    return toVideo(options) ? pixels + 2 * (pixels / 4) : pixels * 4;
}

bool makeFrameReader(FrameReader& reader, const RenderOptions& options, std::string& error)
{
    reader = {};
    reader.width = options.width;
    reader.height = options.height;
    if (!toVideo(options))
        return true;
    // Bicubic is ffmpeg's own choice for the conversions it inserts, so the planes are those it would make.
    // The frames are read back in the order of Mesa's own pixels, BGRA, which it copies as they are; the
    // conversion from BGRA makes the very planes it makes from RGBA.
    reader.toYuv = sws_getContext(options.width, options.height, AV_PIX_FMT_BGRA, options.width, options.height,
                                  AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!reader.toYuv) {
        error = "cannot convert frames of " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                " to YUV 4:2:0";
        return false;
    }
    reader.rgba.resize(size_t(options.width) * size_t(options.height) * 4);
    return true;
}

void readCapturedFrame(FrameReader& reader, uint8_t* frame)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!reader.toYuv) {
        glReadPixels(0, 0, reader.width, reader.height, GL_RGBA, GL_UNSIGNED_BYTE, frame);
        return;
    }
    glReadPixels(0, 0, reader.width, reader.height, GL_BGRA, GL_UNSIGNED_BYTE, reader.rgba.data());
    // Read from the top row down through a negative stride, which turns the picture the right way up.
    int rowBytes = reader.width * 4;
    const uint8_t* source[1] = {reader.rgba.data() + size_t(reader.height - 1) * size_t(rowBytes)};
    int sourceStride[1] = {-rowBytes};
    size_t lumaBytes = size_t(reader.width) * size_t(reader.height);
    uint8_t* planes[3] = {frame, frame + lumaBytes, frame + lumaBytes + lumaBytes / 4};
    int strides[3] = {reader.width, reader.width / 2, reader.width / 2};
    sws_scale(reader.toYuv, source, sourceStride, 0, reader.height, planes, strides);
}

void freeFrameReader(FrameReader& reader)
{
    sws_freeContext(reader.toYuv);
    // Clearing the pointer lets a second call pass, as sws_freeContext accepts null.
    reader = {};
}
