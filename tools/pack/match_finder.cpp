#include "match_finder.h"

#include "archive/codec_format.h"

constexpr uint32_t hashBits = 18;
// Positions farther back than the tree's slots are gone from it; the window allows one byte less than its
// size as a distance here, so a slot is never read after it was given to a newer position.
constexpr uint32_t farthestDistance = windowSize - 1;

static inline uint32_t hash3(const uint8_t* p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return (v * 2654435761u) >> (32 - hashBits);
}

void initMatchFinder(MatchFinder& finder, const uint8_t* data, uint32_t size)
{
    finder.data = data;
    finder.size = size;
    finder.heads.assign(1u << hashBits, 0);
    finder.tree.assign(2 * windowSize, 0);
    finder.pairs.assign(1u << 16, 0);
}

uint32_t nearestPairDistance(const MatchFinder& finder, uint32_t position)
{
    if (position + 2 > finder.size)
        return 0;
    const uint8_t* p = finder.data + position;
    uint32_t previous = finder.pairs[uint32_t(p[0]) << 8 | p[1]];
    if (previous == 0 || position - (previous - 1) > 256)
        return 0;
    return position - (previous - 1);
}

uint32_t findMatches(MatchFinder& finder, uint32_t position, Match* matches)
{
    const uint8_t* data = finder.data;
    uint32_t available = finder.size - position;
    if (available >= 2)
        finder.pairs[uint32_t(data[position]) << 8 | data[position + 1]] = position + 1;
    uint32_t* children = &finder.tree[2 * (position & windowMask)];
    if (available < 3) {
        children[0] = children[1] = 0;
        return 0;
    }

    uint32_t limit = available < finder.niceLength ? available : finder.niceLength;
    uint32_t& head = finder.heads[hash3(data + position)];
    uint32_t candidate = head;
    head = position + 1;

    // The new position becomes the root: candidates smaller than it hang on its left, larger on its right.
    uint32_t* smallerSlot = &children[0];
    uint32_t* largerSlot = &children[1];
    uint32_t smallerLength = 0, largerLength = 0;
    uint32_t best = 2, count = 0;
    for (uint32_t depth = finder.searchDepth;; --depth) {
        if (candidate == 0 || position - (candidate - 1) > farthestDistance || depth == 0) {
            *smallerSlot = *largerSlot = 0;
            break;
        }
        uint32_t at = candidate - 1;
        uint32_t* pair = &finder.tree[2 * (at & windowMask)];
        uint32_t length = smallerLength < largerLength ? smallerLength : largerLength;
        length = commonLength(data + at, data + position, length, limit);
        if (length > best) {
            best = length;
            matches[count++] = {length, position - at};
            if (count == maxMatchesPerPosition)
                --count;  // the list keeps its longest entries
        }
        if (length == limit) {
            // As long as the limit, the candidate takes no further part: the new position replaces it.
            *smallerSlot = pair[0];
            *largerSlot = pair[1];
            break;
        }
        if (data[at + length] < data[position + length]) {
            *smallerSlot = candidate;
            smallerSlot = &pair[1];
            candidate = *smallerSlot;
            smallerLength = length;
        } else {
            *largerSlot = candidate;
            largerSlot = &pair[0];
            candidate = *largerSlot;
            largerLength = length;
        }
    }

    if (count > 0 && matches[count - 1].length == finder.niceLength) {
        Match& longest = matches[count - 1];
        uint32_t most = available < longestMatch ? available : longestMatch;
        longest.length += matchLength(data, position + longest.length, longest.distance, most - longest.length);
    }
    return count;
}
