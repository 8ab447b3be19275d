// The LZ mode's units of output and how each splits into table symbols and extra bits.
#pragma once

#include "archive/codec_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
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

// The slot of each value below 256 in a table of bases, found once: the parse asks for a slot at every
// length of every match it weighs.
template <size_t count>
constexpr std::array<uint8_t, 256> slotsOf(const uint8_t (&bases)[count])
{
    std::array<uint8_t, 256> slots{};
    for (uint32_t value = 0, slot = 0; value < 256; ++value) {
        while (slot + 1 < count && bases[slot + 1] <= value)
            ++slot;
        slots[value] = uint8_t(slot);
    }
    return slots;
}

inline constexpr std::array<uint8_t, 256> lengthSlots = slotsOf(lengthBase);
inline constexpr std::array<uint8_t, 256> shortSlots = slotsOf(shortDistanceBase);

inline uint32_t lengthSlot(uint32_t value)  // value 0..255
{
    return lengthSlots[value];
}

// distance - 1, below the window's size. Below 4 the slot is the value; up to 2^18 the bases go in two
// steps per power of two, the second at one and a half times it; from there on in steps of 2^16.
inline uint32_t distanceSlot(uint32_t value)
{
    if (value < 4)
        return value;
    if (value >= 0x40000)
        return 32 + (value >> 16);
    uint32_t top = 31 - uint32_t(std::countl_zero(value));
    return 2 * top + ((value >> (top - 1)) & 1);
}

inline uint32_t shortSlot(uint32_t value)  // distance - 1, below 256
{
    return shortSlots[value];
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
