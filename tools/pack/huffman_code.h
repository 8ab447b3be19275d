// Length-limited canonical Huffman codes for the encoder, assigned as the decoder's tables read them.
#pragma once

#include <cstdint>

// Optimal code lengths of at most maxLength bits for the counts (package-merge); 0 for unused symbols, 1 for
// a symbol that is used alone.
void limitedCodeLengths(const uint32_t* counts, uint32_t symbolCount, uint32_t maxLength, uint8_t* lengths);

// Canonical codes: shorter codes first, and within one length in increasing symbol order.
void canonicalCodes(const uint8_t* lengths, uint32_t symbolCount, uint16_t* codes);

// Bits the counts take under the lengths.
uint64_t codedBits(const uint32_t* counts, const uint8_t* lengths, uint32_t symbolCount);
