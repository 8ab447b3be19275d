// The LZ mode's units of output and how each splits into table symbols and extra bits.
#pragma once

#include "archive/codec_format.h"

#include <algorithm>
#include <cstdint>

struct LzToken {
    uint16_t symbol;    // main table symbol
    uint16_t length;    // match length; 0 for a literal
    uint32_t distance;  // match distance; also kept for the repeated ones
};

// The match history that the decoder carries: the last four distances, latest first, and the last length.
struct LzHistory {
    uint32_t distances[4];
    uint32_t lastLength;
};

inline void pushMatch(LzHistory& history, uint32_t length, uint32_t distance)
{
    history.distances[3] = history.distances[2];
    history.distances[2] = history.distances[1];
    history.distances[1] = history.distances[0];
    history.distances[0] = distance;
    history.lastLength = length;
}

// A token as the decoder reads it: the main symbol, then possibly one extra field, a second symbol (of the
// distance or the repeat table) and a second extra field.
struct TokenParts {
    uint32_t main;
    uint32_t extra1, extra1Bits;
    int32_t distanceSymbol;  // -1: none
    int32_t repeatSymbol;    // -1: none
    uint32_t extra2, extra2Bits;
};

inline uint32_t lengthSlot(uint32_t value)  // value 0..255
{
    return uint32_t(std::upper_bound(lengthBase, lengthBase + 28, value) - lengthBase) - 1;
}

inline uint32_t distanceSlot(uint32_t value)  // distance - 1
{
    return uint32_t(std::upper_bound(distanceBase, distanceBase + 48, value) - distanceBase) - 1;
}

inline uint32_t shortSlot(uint32_t value)  // distance - 1, below 256
{
    return uint32_t(std::upper_bound(shortDistanceBase, shortDistanceBase + 8, value) - shortDistanceBase) - 1;
}

// The length steps that the decoder adds for a long match and for a repeated distance.
inline uint32_t longMatchBonus(uint32_t distance)
{
    return (distance >= longDistance1) + (distance >= longDistance2);
}

inline uint32_t repeatBonus(uint32_t distance)
{
    return (distance >= repeatDistance0) + longMatchBonus(distance);
}

inline TokenParts tokenParts(const LzToken& token)
{
    TokenParts parts{token.symbol, 0, 0, -1, -1, 0, 0};
    uint32_t s = token.symbol;
    if (s >= uint32_t(firstLongSymbol)) {
        uint32_t slot = s - firstLongSymbol;
        parts.extra1 = token.length - 3 - longMatchBonus(token.distance) - lengthBase[slot];
        parts.extra1Bits = lengthExtraBits[slot];
        uint32_t d = distanceSlot(token.distance - 1);
        parts.distanceSymbol = int32_t(d);
        parts.extra2 = token.distance - 1 - distanceBase[d];
        parts.extra2Bits = distanceExtraBits[d];
    } else if (s >= uint32_t(firstShortSymbol) && s < uint32_t(newTablesSymbol)) {
        uint32_t slot = s - firstShortSymbol;
        parts.extra1 = token.distance - 1 - shortDistanceBase[slot];
        parts.extra1Bits = shortDistanceExtraBits[slot];
    } else if (s >= uint32_t(firstRepeatSymbol) && s < uint32_t(firstShortSymbol)) {
        uint32_t slot = lengthSlot(token.length - 2 - repeatBonus(token.distance));
        parts.repeatSymbol = int32_t(slot);
        parts.extra2 = token.length - 2 - repeatBonus(token.distance) - lengthBase[slot];
        parts.extra2Bits = lengthExtraBits[slot];
    }
    return parts;
}

// Symbol counts of the three LZ tables, in the order of a table description.
struct LzCounts {
    uint32_t counts[lzTableSize];
};

inline void countToken(LzCounts& c, const LzToken& token)
{
    TokenParts parts = tokenParts(token);
    c.counts[parts.main]++;
    if (parts.distanceSymbol >= 0)
        c.counts[mainSymbolCount + parts.distanceSymbol]++;
    if (parts.repeatSymbol >= 0)
        c.counts[mainSymbolCount + distanceSymbolCount + parts.repeatSymbol]++;
}
