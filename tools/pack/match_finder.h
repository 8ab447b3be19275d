// Finds earlier occurrences of the bytes at each position of a buffer, within the decoder's window: a
// binary tree of the window's positions sorted by the bytes that follow them, entered through a hash of
// their first three bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

struct Match {
    uint32_t length;
    uint32_t distance;
};

struct MatchFinder {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t searchDepth = 24;
    uint32_t niceLength = 64;    // a match this long ends the search; it is then extended on its own
    std::vector<uint32_t> heads; // hash of three bytes -> latest position + 1 (0: none)
    std::vector<uint32_t> tree;  // two children per window slot, positions + 1
    std::vector<uint32_t> pairs; // two bytes -> latest position + 1
};

constexpr uint32_t maxMatchesPerPosition = 16;

void initMatchFinder(MatchFinder& finder, const uint8_t* data, uint32_t size);

// Enters the positions begin..end - 1, in order after those entered before. For each it appends to first
// where its matches start in found, then its matches of at least 3 bytes, each longer and farther than the
// one before, the last one the longest (at most longestMatch); and to pairDistances the distance of the
// nearest earlier position within 256 bytes that starts with the same two bytes, or 0.
void findMatchesInOrder(MatchFinder& finder, uint32_t begin, uint32_t end, std::vector<uint32_t>& first,
                        std::vector<Match>& found, std::vector<uint16_t>& pairDistances);

// Bytes that agree from a and from b, up to limit: eight at a time, the first that differs found from the
// lowest set bit of their difference, then one at a time for the last few, so nothing past limit is read.
inline uint32_t commonLength(const uint8_t* a, const uint8_t* b, uint32_t n, uint32_t limit)
{
    for (; n + 8 <= limit; n += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (uint64_t difference = x ^ y) {
            if constexpr (std::endian::native == std::endian::little)
                return n + uint32_t(std::countr_zero(difference)) / 8;
            break;
        }
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// Bytes that agree at position and distance back, up to limit.
inline uint32_t matchLength(const uint8_t* data, uint32_t position, uint32_t distance, uint32_t limit)
{
    const uint8_t* a = data + position;
    return commonLength(a, a - distance, 0, limit);
}
