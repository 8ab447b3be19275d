/*
 * Sets up the data pack and the arena for one fuzz input at a time, on static storage that stays
 * valid after each call returns and is used again by the next.
 */
#include "fuzz_support.h"

#include "archive/archive.h"
#include "assets/arena.h"
#include "writer.h"

#include <sanitizer/asan_interface.h>
#include <vector>

void attachSingleEntry(const char* name, const uint8_t* bytes, size_t size)
{
    static std::vector<uint8_t> image;
    static std::vector<uint8_t> window(unpackWindowSize);
    image = writeArchive({{name, std::vector<uint8_t>(bytes, bytes + size)}}, EncodeOptions{.store = true});
    fuzzRequire(!image.empty(), "the writer refused the input as an entry");
    usePackArchive({image.data(), static_cast<uint32_t>(image.size())}, window.data());
}

void initExactArena(int32_t size, int32_t largest)
{
    static uint8_t* filler = nullptr;
    static int32_t fillerSize = 0;
    fuzzRequire(size >= 0 && size <= largest && size % 4 == 0 && largest % 4 == 0, "an arena of a size not foreseen");
    // The last input's filler is opened first, because a larger arena this time hands some of
    // those bytes to the input.
    if (filler)
        ASAN_UNPOISON_MEMORY_REGION(filler, fillerSize);
    initArena(largest);
    fillerSize = largest - size;
    filler = arenaAlloc(fillerSize, "the part of the arena this input does not get");
    ASAN_POISON_MEMORY_REGION(filler, fillerSize);
}
