// What the fuzz targets share: an archive of one entry made from the input, and the way a target reports a
// broken property (a finding, like a sanitizer's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Makes a plain archive with one stored entry of that name holding the bytes, and makes it the data pack,
// so that the loaders find the input through extractEntry as they find a pack's entries.
void attachSingleEntry(const char* name, const uint8_t* bytes, size_t size);

// Makes the arena free bytes exactly size long, ending where scratchBuffer begins, as initArena(size) does,
// for any size up to largest: the arena keeps the size largest from one input to the next (making a block of
// megabytes afresh for every input took most of an input's time), and a block at its start, poisoned for
// AddressSanitizer, takes up the rest.
void initExactArena(int32_t size, int32_t largest);

// Stops the run with the text on standard error when a property does not hold.
inline void fuzzRequire(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}
