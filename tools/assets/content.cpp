/*
 * Turns a finished canvas into a named JPEG entry, plus a PNG of the same 8-bit pixels when
 * previews are wanted.
 */
#include "content.h"

#include "image_io.h"

void addPictureEntry(std::vector<ContentEntry>& out, const ContentOptions& options, const std::string& name,
                     const Canvas& canvas, int quality)
{
    RgbPicture picture{canvas.width, canvas.height, toRgb8(canvas)};
    out.push_back({name, encodeJpeg(picture, quality), {}});
    if (!options.previewDir.empty())
        out.back().preview = encodePng(picture);
}
