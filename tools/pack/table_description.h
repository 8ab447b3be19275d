// Table descriptions: the code lengths of the tables that follow, each sent as a difference against the
// previous description's (or as it is), with runs of repeats and zeros, through a code of its own.
#pragma once

#include "bit_writer.h"

#include "archive/codec_format.h"

#include <cstdint>

struct DescriptionState {
    uint8_t oldLengths[maxTableSize];  // the decoder's lengths of the previous description
    uint32_t oldDefined;               // leading places whose value every decoder agrees on
};

void resetDescriptionState(DescriptionState& state);

// Writes the description when writer is not null and moves the state on; returns its size in bits.
uint64_t writeDescription(BitWriter* writer, DescriptionState& state, bool audio, uint32_t channels,
                          const uint8_t* lengths, uint32_t tableSize);

// The size writeDescription would have, without moving the state on.
uint64_t descriptionBits(const DescriptionState& state, bool audio, uint32_t channels, const uint8_t* lengths,
                         uint32_t tableSize);
