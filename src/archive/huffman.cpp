#include "archive/huffman.h"

#include <cstring>

void buildHuffmanTable(const uint8_t* lengths, HuffmanTable& table, uint32_t symbolCount, const uint8_t* extraBits)
{
    table.extraBits = extraBits;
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

    // The codes of length L, in order, cover the bits from limits[L - 1] to limits[L] in steps of
    // 2^(16 - L); each covers 2^(lookupBits - L) entries of the lookup. The bounds of the lengths up to
    // lookupBits are multiples of those steps (a bound capped at 0xFFFF ends the codes before it), so every
    // entry holds what decodeSymbol yields for its bits.
    std::memset(table.lookup, 0, sizeof table.lookup);
    for (uint32_t length = 1; length <= lookupBits; ++length) {
        uint32_t step = 1u << (16 - length), span = 1u << (lookupBits - length);
        uint32_t index = table.firstIndex[length];
        for (uint32_t b = table.limits[length - 1]; b < table.limits[length]; b += step, ++index) {
            uint32_t symbol = index < symbolCount ? table.symbols[index] : table.symbols[0];
            uint16_t entry = uint16_t(symbol << 6 | (length + (extraBits ? extraBits[symbol] : 0)));
            uint16_t* to = table.lookup + (b >> (16 - lookupBits));
            for (uint32_t i = 0; i < span; ++i)
                to[i] = entry;
        }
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

uint32_t decodeLongSymbol(const HuffmanTable& table, uint32_t bits)
{
    uint32_t length;
    uint32_t symbol = decodeSymbol(table, bits, length);
    return symbol << 6 | (length + (table.extraBits ? table.extraBits[symbol] : 0));
}
