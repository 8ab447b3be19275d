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

namespace {

// One position's walk down the tree of its hash, a step at a time.
struct Walk {
    uint32_t position, candidate, depth, limit;
    uint32_t *smallerSlot, *largerSlot;
    uint32_t smallerLength, largerLength, best, count;
    uint32_t hash;  // the tree it walks
    Match* matches;
};

// The new position becomes the root: candidates smaller than it will hang on its left, larger on its right.
void startWalk(MatchFinder& finder, Walk& walk, uint32_t position, Match* matches)
{
    uint32_t available = finder.size - position;
    uint32_t* children = &finder.tree[2 * (position & windowMask)];
    walk.position = position;
    walk.depth = finder.searchDepth;
    walk.limit = available < finder.niceLength ? available : finder.niceLength;
    walk.smallerSlot = &children[0];
    walk.largerSlot = &children[1];
    walk.smallerLength = walk.largerLength = 0;
    walk.best = 2;
    walk.count = 0;
    walk.matches = matches;
    uint32_t& head = finder.heads[walk.hash];
    walk.candidate = head;
    head = position + 1;
    if (uint32_t first = walk.candidate)
        __builtin_prefetch(&finder.tree[2 * ((first - 1) & windowMask)]);
}

// One candidate of the walk; false once the walk is over. The next candidate's slot and bytes are fetched
// at once, so that they are there when the walk comes back to it after the steps of the other walks.
inline bool stepWalk(MatchFinder& finder, Walk& w)
{
    const uint8_t* data = finder.data;
    uint32_t candidate = w.candidate;
    if (candidate == 0 || w.position - (candidate - 1) > farthestDistance || w.depth == 0) {
        *w.smallerSlot = *w.largerSlot = 0;
        return false;
    }
    --w.depth;
    uint32_t at = candidate - 1;
    uint32_t* pair = &finder.tree[2 * (at & windowMask)];
    uint32_t length = w.smallerLength < w.largerLength ? w.smallerLength : w.largerLength;
    length = commonLength(data + at, data + w.position, length, w.limit);
    if (length > w.best) {
        w.best = length;
        w.matches[w.count++] = {length, w.position - at};
        if (w.count == maxMatchesPerPosition)
            --w.count;  // the list keeps its longest entries
    }
    if (length == w.limit) {
        // As long as the limit, the candidate takes no further part: the new position replaces it.
        *w.smallerSlot = pair[0];
        *w.largerSlot = pair[1];
        return false;
    }
    if (data[at + length] < data[w.position + length]) {
        *w.smallerSlot = candidate;
        w.smallerSlot = &pair[1];
        w.smallerLength = length;
    } else {
        *w.largerSlot = candidate;
        w.largerSlot = &pair[0];
        w.largerLength = length;
    }
    w.candidate = *(data[at + length] < data[w.position + length] ? w.smallerSlot : w.largerSlot);
    if (uint32_t next = w.candidate) {
        __builtin_prefetch(&finder.tree[2 * ((next - 1) & windowMask)]);
        uint32_t known = w.smallerLength < w.largerLength ? w.smallerLength : w.largerLength;
        __builtin_prefetch(data + next - 1 + known);
    }
    return true;
}

// A match as long as the search's limit is followed on its own, up to the longest the stream codes.
void extendLongest(const MatchFinder& finder, uint32_t position, Match* matches, uint32_t count)
{
    if (count > 0 && matches[count - 1].length == finder.niceLength) {
        Match& longest = matches[count - 1];
        uint32_t available = finder.size - position;
        uint32_t most = available < longestMatch ? available : longestMatch;
        longest.length += matchLength(finder.data, position + longest.length, longest.distance, most - longest.length);
    }
}

}

void findMatchesInOrder(MatchFinder& finder, uint32_t begin, uint32_t end, std::vector<uint32_t>& first,
                        std::vector<Match>& found, std::vector<uint16_t>& pairDistances)
{
    const uint8_t* data = finder.data;
    for (uint32_t position = begin; position < end; ++position) {
        uint32_t distance = 0;
        if (position + 2 <= finder.size) {
            uint32_t& previous = finder.pairs[uint32_t(data[position]) << 8 | data[position + 1]];
            if (previous != 0 && position - (previous - 1) <= 256)
                distance = position - (previous - 1);
            previous = position + 1;
        }
        pairDistances.push_back(uint16_t(distance));
    }

    // The trees of different hashes share no slot, so walks in different trees go side by side, each
    // waiting for memory while the others compare. A walk leaves a tree as the walks in order would, as
    // long as no walk still going is in its tree, nor in the tree of the position whose slot it takes
    // over (a window's size back), which that walk might still read.
    constexpr uint32_t lanes = 16;
    constexpr uint32_t pending = 64;        // positions started but not yet handed on, at most
    constexpr uint32_t busySlots = 1u << 12; // the trees walked, by the low bits of their hash
    struct Result {
        Match matches[maxMatchesPerPosition];
        uint32_t count;
        bool done;
    };
    Result results[pending];
    Walk walks[lanes];
    uint8_t busy[busySlots] = {};
    uint32_t active = 0;
    uint32_t next = begin, handed = begin;
    uint32_t lastWalked = finder.size >= 3 ? finder.size - 2 : 0;  // positions with three bytes to hash
    while (handed < end) {
        while (next < end && next - handed < pending && active < lanes) {
            Result& result = results[next % pending];
            result.done = false;
            if (next >= lastWalked) {
                // Too near the end for a hash: the slot is only cleared, once no walk could read it.
                if (active > 0)
                    break;
                uint32_t* children = &finder.tree[2 * (next & windowMask)];
                children[0] = children[1] = 0;
                result.count = 0;
                result.done = true;
                ++next;
                continue;
            }
            uint32_t hash = hash3(data + next);
            uint32_t expired = next >= windowSize ? hash3(data + next - windowSize) : hash;
            if (busy[hash % busySlots] || busy[expired % busySlots])
                break;
            ++busy[hash % busySlots];
            if (next + 16 < lastWalked)
                __builtin_prefetch(&finder.heads[hash3(data + next + 16)]);
            walks[active].hash = hash;
            startWalk(finder, walks[active], next, result.matches);
            ++active;
            ++next;
        }
        for (uint32_t k = 0; k < active;) {
            if (stepWalk(finder, walks[k])) {
                ++k;
                continue;
            }
            Walk& w = walks[k];
            extendLongest(finder, w.position, w.matches, w.count);
            results[w.position % pending].count = w.count;
            results[w.position % pending].done = true;
            --busy[w.hash % busySlots];
            walks[k] = walks[--active];
        }
        for (; handed < next && results[handed % pending].done; ++handed) {
            Result& result = results[handed % pending];
            first.push_back(uint32_t(found.size()));
            found.insert(found.end(), result.matches, result.matches + result.count);
        }
    }
}
