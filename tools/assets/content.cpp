#include "content.h"

#include <cstdio>

#include "image_io.h"

void addPictureEntry(std::vector<ContentEntry>& out, const ContentOptions& options, const std::string& name,
                     const Canvas& canvas, int quality)
{
    RgbPicture picture{canvas.width, canvas.height, toRgb8(canvas)};
    out.push_back({name, encodeJpeg(picture, quality)});
    if (!options.previewDir.empty()) {
        std::string error;
        std::string stem = name.substr(0, name.rfind('.'));
        if (!writePng(options.previewDir + "/" + stem + ".png", picture, error))
            std::fprintf(stderr, "afterglow-assets: %s\n", error.c_str());
    }
}
