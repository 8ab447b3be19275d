// Any bytes as a JPEG entry through loadImage. The Image has the size the header gives (0 x 0 when the
// header cannot be read), its pixels fill exactly their arena block and are opaque, and every failure is
// shown in the "Error!" box.
#include "assets/arena.h"
#include "assets/image.h"
#include "platform/jpeg_decode.h"

#include "fuzz_support.h"
#include "test_shell.h"

#include <cstring>

// Larger pictures decode correctly but slowly; pictures too large for the arena stop the program with a
// message by design, which a fuzzer would take for a crash.
constexpr int64_t largestPicture = 1 << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > scratchBufferSize)
        return 0;
    int32_t width = 0, height = 0;
    bool headerRead = readJpegSize(data, size, &width, &height).code == 0;
    if (!headerRead)
        width = height = 0;
    int64_t pixels = int64_t(width) * height;
    if (pixels > largestPicture)
        return 0;
    resetTestShell();
    // An arena of exactly the pixels, followed at once by scratchBuffer with the entry in it: a decode that
    // overran its block would show as a changed entry.
    initExactArena(int32_t(pixels * 4), int32_t(largestPicture * 4));
    attachSingleEntry("FUZZ.JPG", data, size);
    Image image{-1, -1, nullptr};
    loadImage("FUZZ.JPG", &image);
    fuzzRequire(image.width == width && image.height == height, "the Image's size is not the header's");
    fuzzRequire(std::memcmp(scratchBuffer, data, size) == 0, "decoding wrote past the pixels");
    for (int64_t i = 0; i < pixels; ++i)
        fuzzRequire(image.pixels[i * 4 + 3] == 255, "a pixel is not opaque");
    for (const std::string& message : testShell.messages)
        fuzzRequire(message.rfind("Error!: IJL error # 0x", 0) == 0, "a message other than the decoder's box");
    if (!headerRead)
        fuzzRequire(!testShell.messages.empty(), "an unreadable header was not reported");
    return 0;
}
