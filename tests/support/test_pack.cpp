/*
 * Builds a pack in memory and installs it over a fresh arena, ending the process if the writer
 * returns nothing.
 */
#include "test_pack.h"

#include "archive/archive.h"
#include "assets/arena.h"

#include <cstdio>
#include <cstdlib>

void useTestPack(const std::vector<PackEntry>& entries, int32_t arenaSize)
{
    // Static, so that both buffers outlive the call that passes on their addresses.
    static std::vector<uint8_t> image;
    static std::vector<uint8_t> window(unpackWindowSize);
    image = writeArchive(entries, EncodeOptions{.store = true});
    if (image.empty()) {
        std::fprintf(stderr, "useTestPack: the writer refused the entries\n");
        std::abort();
    }
    initArena(arenaSize);
    usePackArchive({image.data(), uint32_t(image.size())}, window.data());
}
