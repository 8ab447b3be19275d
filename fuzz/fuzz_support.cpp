#include "fuzz_support.h"

#include "archive/archive.h"
#include "writer.h"

#include <vector>

void attachSingleEntry(const char* name, const uint8_t* bytes, size_t size)
{
    static std::vector<uint8_t> image;
    static std::vector<uint8_t> window(unpackWindowSize);
    image = writeArchive({{name, std::vector<uint8_t>(bytes, bytes + size)}}, EncodeOptions{.store = true});
    fuzzRequire(!image.empty(), "the writer refused the input as an entry");
    usePackArchive({image.data(), static_cast<uint32_t>(image.size())}, window.data());
}
