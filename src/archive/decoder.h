// The decoder's state, for programs that keep a decoder of their own: one per thread that extracts. It
// carries the window, the tables and the history from one entry of a solid archive to the next; an entry
// that does not continue a solid stream starts it afresh.
#pragma once

#include "archive/archive.h"
#include "archive/audio_predictor.h"
#include "archive/codec_format.h"
#include "archive/huffman.h"

#include <cstdint>

constexpr uint32_t inputBufferSize = 8192;

// Whether the LZ runs take their build for BMI2; on at start where the processor has it. The tests turn it
// off to check the other build too.
extern bool lzRunsBmi2;

struct MatchHistory {
    uint32_t recentDistances[4], recentIndex, lastDistance, lastLength;
};

struct DecoderState {
    uint8_t* window = nullptr;  // unpackWindowSize bytes, the caller's
    // Whether runs of symbols between which no refill, flush or stop can fall are decoded without checking
    // for them. Off, every symbol takes the careful loop; the tests compare the two.
    bool fastRuns = true;
    // Whether an entry that starts afresh in an archive that is not solid decodes straight into its
    // destination, rather than into the window and then out of it. Off, every entry takes the window; the
    // tests compare the two.
    bool straight = true;

    // The refill points keep every read inside the buffer; the padding lets the decoding loop load eight
    // whole bytes at a time. Aligned, as the copies of each refill are faster into whole lines.
    alignas(64) uint8_t inputBuffer[inputBufferSize + 16] = {};
    uint32_t inputPos = 0, inputBit = 0, inputEnd = 0;
    // Bytes of the buffer that hold this entry's data; reading past them means the stream is cut short.
    uint32_t inputValid = 0;

    uint32_t windowPos = 0, flushedPos = 0;
    // Decoding straight: the destination's bytes from flushedPos up to keptEnd are kept in the window, at
    // their positions modulo its size, to be put back if the entry is refused.
    uint32_t keptEnd = 0;
    // The window's bytes from windowDirty on are zero, as a cleared window's are, so a clear need only cover
    // what was written since the last one. A window not seen before is taken as written throughout.
    const uint8_t* dirtyWindow = nullptr;
    uint32_t windowDirty = windowSize;

    HuffmanTable mainTable{}, distanceTable{}, repeatTable{}, lengthCodeTable{}, audioTables[maxChannels]{};
    uint8_t oldLengths[maxTableSize] = {};
    MatchHistory history{};

    bool audioMode = false;
    uint32_t channelCount = 1, currentChannel = 0;
    AudioState audio{};

    bool streamDamaged = false;  // the current entry is refused
    bool outputOverrun = false;  // the output ran past the entry's size: the piece that would cross it was lost
    // Whether the state was left by an entry of the current walk, for an entry that continues it.
    bool chainIntact = false;
};
