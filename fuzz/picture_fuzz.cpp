// Any bytes as a picture given to afterglow-assets picture: PNG, JPEG, WebP, TIFF, BMP or GIF, decoded to
// RGB. A picture that decodes has a size within the import limit and exactly its pixels' bytes.
#include "image_io.h"
#include "picture_formats.h"

#include "fuzz_support.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    RgbPicture picture;
    std::string error;
    if (!decodePicture(bytes, picture, error)) {
        fuzzRequire(!error.empty(), "a refused picture gave no reason");
        return 0;
    }
    std::string unused;
    fuzzRequire(picture.width > 0 && picture.height > 0 && !tooLarge(picture.width, picture.height, unused),
                "a decoded picture's size is outside the limit");
    fuzzRequire(picture.rgb.size() == size_t(picture.width) * size_t(picture.height) * 3,
                "the pixels are not the picture's size");
    return 0;
}
