// The decoder's Huffman tables: canonical codes of up to 15 bits, built from a list of code lengths.
#pragma once

#include "archive/codec_format.h"

#include <cstdint>

constexpr uint32_t lookupBits = 11;

struct HuffmanTable {
    uint32_t symbolCount;
    uint32_t limits[16];      // limits[L]: left-justified 16-bit bound (exclusive) of the codes of length <= L
    uint32_t firstIndex[16];  // index in symbols of the first symbol of length L
    uint16_t symbols[mainSymbolCount];
    // The codes of up to lookupBits bits, indexed by the next lookupBits bits: symbol << 6 | length, the
    // length below so that a shift by the entry consumes the code; 0 for a longer code, which decodeSymbol
    // then finds. The length counts the symbol's extra bits too, where the table has them.
    uint16_t lookup[1u << lookupBits];
    // Per symbol, the width of the field of extra bits that follows its code, which the lookup consumes
    // with the code; null for none.
    const uint8_t* extraBits;
};

// Lengths of 0 mark absent symbols. Places in symbols that no code reaches hold 0. extraBits, if given,
// has an entry for every symbol.
void buildHuffmanTable(const uint8_t* lengths, HuffmanTable& table, uint32_t symbolCount,
                       const uint8_t* extraBits = nullptr);

// Decodes from the next 16 bits of input (most significant first) by bisection over the limits; sets length
// to the number of bits the code takes. A code outside the table decodes as symbols[0].
uint32_t decodeSymbol(const HuffmanTable& table, uint32_t bits, uint32_t& length);

inline uint32_t entrySymbol(uint32_t entry)
{
    return entry >> 6;
}

inline uint32_t entryLength(uint32_t entry)
{
    return entry & 63;
}

// A code longer than lookupBits, by decodeSymbol: symbol << 6 | length, the length with the symbol's extra
// bits, as in the lookup.
uint32_t decodeLongSymbol(const HuffmanTable& table, uint32_t bits);

// The same result as decodeSymbol through the lookup on the first bits: symbol << 6 | length, the length
// with the symbol's extra bits.
inline uint32_t decodeSymbolFast(const HuffmanTable& table, uint32_t bits)
{
    uint32_t entry = table.lookup[bits >> (16 - lookupBits)];
    return entry != 0 ? entry : decodeLongSymbol(table, bits);
}
