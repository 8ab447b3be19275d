#include "archive/huffman.h"

#include <cstring>

void buildHuffmanTable(const uint8_t* lengths, HuffmanTable& table, uint32_t symbolCount)
{
    uint32_t counts[16] = {};
    for (uint32_t i = 0; i < symbolCount; ++i)
        counts[lengths[i] & 15]++;
    counts[0] = 0;

    table.symbolCount = symbolCount;
    table.limits[0] = 0;
    table.firstIndex[0] = 0;
    uint32_t n = 0;
    for (int length = 1; length <= maxCodeLength; ++length) {
        n = 2 * (n + counts[length]);
        uint64_t limit = uint64_t(n) << (15 - length);
        table.limits[length] = limit > 0xFFFF ? 0xFFFF : uint32_t(limit);
        table.firstIndex[length] = table.firstIndex[length - 1] + counts[length - 1];
    }

    std::memset(table.symbols, 0, sizeof table.symbols);
    uint32_t next[16];
    std::memcpy(next, table.firstIndex, sizeof next);
    for (uint32_t symbol = 0; symbol < symbolCount; ++symbol)
        if (uint32_t length = lengths[symbol] & 15)
            table.symbols[next[length]++] = uint16_t(symbol);

    // A prefix decides the code whenever its code is no longer than the prefix, since the limits of such
    // lengths are multiples of the prefix's step.
    for (uint32_t prefix = 0; prefix < (1u << lookupBits); ++prefix) {
        uint32_t length = 0;
        uint32_t symbol = decodeSymbol(table, prefix << (16 - lookupBits), length);
        table.lookup[prefix] = length <= lookupBits ? symbol | length << 16 : 0;
    }
}

uint32_t decodeSymbol(const HuffmanTable& table, uint32_t bits, uint32_t& length)
{
    const uint32_t* limits = table.limits;
    uint32_t b = bits & 0xFFFE;
    uint32_t l;
    if (b < limits[8]) {
        if (b < limits[4])
            l = b < limits[2] ? (b < limits[1] ? 1 : 2) : (b < limits[3] ? 3 : 4);
        else
            l = b < limits[6] ? (b < limits[5] ? 5 : 6) : (b < limits[7] ? 7 : 8);
    } else if (b < limits[12]) {
        l = b < limits[10] ? (b < limits[9] ? 9 : 10) : (b < limits[11] ? 11 : 12);
    } else {
        l = b < limits[14] ? (b < limits[13] ? 13 : 14) : 15;
    }
    length = l;
    uint32_t index = table.firstIndex[l] + ((b - limits[l - 1]) >> (16 - l));
    if (index >= table.symbolCount)
        index = 0;
    return table.symbols[index];
}
