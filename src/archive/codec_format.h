// The version-2.0 compression method's fixed numbers, shared by the decoder and the pack tools' encoder.
#pragma once

#include <cstdint>

constexpr uint32_t windowSize = 1u << 20;
constexpr uint32_t windowMask = windowSize - 1;

constexpr int mainSymbolCount = 298;     // literals, 256..269 special symbols, 270..297 long match lengths
constexpr int distanceSymbolCount = 48;
constexpr int repeatSymbolCount = 28;
constexpr int lengthCodeSymbolCount = 19;
constexpr int audioSymbolCount = 257;    // byte deltas, 256 new tables
constexpr int lzTableSize = mainSymbolCount + distanceSymbolCount + repeatSymbolCount;  // 374
constexpr int maxTableSize = 4 * audioSymbolCount;                                     // 1,028
constexpr int maxChannels = 4;
constexpr int maxCodeLength = 15;

// Main table symbols with a meaning of their own.
constexpr int repeatLastSymbol = 256;
constexpr int firstRepeatSymbol = 257;   // 257..260: the latest .. fourth latest distance
constexpr int firstShortSymbol = 261;    // 261..268: length 2 at a short distance
constexpr int newTablesSymbol = 269;
constexpr int firstLongSymbol = 270;
constexpr int audioNewTablesSymbol = 256;

// Distances from which a match is one byte longer than its length code says.
constexpr uint32_t longDistance1 = 0x2000;
constexpr uint32_t longDistance2 = 0x40000;
constexpr uint32_t repeatDistance0 = 0x101;  // repeated distances only

// The longest match the stream can code: 224 + 31 extra + 3 + 2 distance steps.
constexpr uint32_t longestMatch = 260;

inline constexpr uint8_t lengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12,  14,  16,  20,
                                           24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
inline constexpr uint8_t lengthExtraBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
inline constexpr uint32_t distanceBase[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
inline constexpr uint8_t distanceExtraBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,
                                                  5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10,
                                                  11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16,
                                                  16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
inline constexpr uint8_t shortDistanceBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr uint8_t shortDistanceExtraBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Bits 0x8000 (multimedia mode) and 0x4000 (lengths are differences against the previous ones) of the
// first two bits of a table description.
constexpr uint32_t tablesAudioBit = 0x8000;
constexpr uint32_t tablesDeltaBit = 0x4000;
