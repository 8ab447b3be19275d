// Building version-2.0 streams in the tests: bits in the decoder's order, canonical codes from code lengths,
// and a writer of random but well-formed streams that knows how many bytes they decode to.
#pragma once

#include "archive/codec_format.h"

#include <cstdint>
#include <random>
#include <vector>

// Bits most significant first, as the decoder reads them.
struct Bits {
    std::vector<uint8_t> bytes;
    uint32_t used = 0;  // bits in the last byte
    void put(uint32_t value, uint32_t count)
    {
        for (uint32_t i = count; i-- > 0;) {
            if (used == 0 || used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() |= uint8_t(((value >> i) & 1) << (7 - used));
            ++used;
        }
    }
};

// A length code in which every one of the 19 codes is 5 bits long, so that a description sends each value
// as itself.
void putLengthCode(Bits& b);

// The codes the decoder's tables give a list of code lengths (0: absent).
struct Code {
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> codes;
    std::vector<uint32_t> present;  // the symbols with a code, in order
    void put(Bits& b, uint32_t symbol) const { b.put(codes[symbol], lengths[symbol]); }
};

Code canonicalCode(const std::vector<uint8_t>& lengths);

// Writes a stream of random symbols in LZ or multimedia mode, with table descriptions of random code
// lengths (from 1 bit to 15, some symbols absent), and counts the bytes it decodes to. Every symbol it
// writes is one whose code the current tables hold.
struct StreamWriter {
    std::mt19937 random;
    Bits bits;
    uint64_t produced = 0;
    uint32_t literalPercent = 50;  // of LZ-mode symbols
    uint32_t changePerMille = 1;   // symbols that are table changes
    bool longCodes = false;        // every symbol present, with a code of 15 bits

    explicit StreamWriter(uint32_t seed) : random(seed) {}

    // A table description: multimedia mode with 1 to 4 channels, or LZ mode for 0.
    void describe(uint32_t channels);
    // Random symbols and table changes until the stream decodes to size bytes, ending on the byte.
    void writeUntil(uint64_t size);
    // The current mode's table-change symbol and a new description in a random mode.
    void changeTables();

private:
    bool audio = false;
    uint32_t channelCount = 1, channel = 0;
    Code main, distance, repeat, audioCodes[maxChannels];
    std::vector<uint8_t> oldLengths = std::vector<uint8_t>(maxTableSize);
    uint32_t recentDistances[4] = {}, recentIndex = 0, lastDistance = 0, lastLength = 0;

    std::vector<uint8_t> randomLengths(uint32_t count, uint32_t required);
    uint32_t pick(const Code& code, uint32_t first, uint32_t end);
    void pushMatch(uint32_t length, uint32_t distance);
    void lzSymbol(bool literalOnly);
    void audioSymbol();
};
