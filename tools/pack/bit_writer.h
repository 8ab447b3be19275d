// Bits written most significant first, as the decoder's peekBits reads them.
#pragma once

#include <cstdint>
#include <vector>

struct BitWriter {
    std::vector<uint8_t> bytes;
    uint64_t pending = 0;  // bits not yet in bytes, right-aligned
    uint32_t pendingCount = 0;
};

inline void putBits(BitWriter& writer, uint32_t value, uint32_t count)
{
    if (count == 0)
        return;
    writer.pending = writer.pending << count | (value & ((1u << count) - 1));
    writer.pendingCount += count;
    while (writer.pendingCount >= 8) {
        writer.pendingCount -= 8;
        writer.bytes.push_back(uint8_t(writer.pending >> writer.pendingCount));
    }
}

// Pads the last byte with zero bits.
inline void flushBits(BitWriter& writer)
{
    if (writer.pendingCount > 0)
        putBits(writer, 0, 8 - writer.pendingCount);
}

inline uint64_t bitPosition(const BitWriter& writer)
{
    return uint64_t(writer.bytes.size()) * 8 + writer.pendingCount;
}
