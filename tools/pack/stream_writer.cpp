/*
 * Turns a planned entry into bits while keeping the mirror equal to what a decoder holds at the
 * same point of the stream. Tables replace the codes in the mirror, and every later symbol is
 * looked up there. The mirror is not reset between entries, so tables, the previous description
 * and the audio channel carry over, and calls have to follow stream order.
 */
#include "stream_writer.h"

#include "huffman_code.h"

#include <cstring>

void resetDecoderMirror(DecoderMirror& state)
{
    state = DecoderMirror{};
    // The assignment above leaves oldDefined at 0, which would rule out differences; this raises
    // it to the full table size over zero lengths.
    resetDescriptionState(state.description);
}

void writeTables(BitWriter& writer, DecoderMirror& state, const TableBlock& block)
{
    uint32_t tableSize = block.audio ? block.channels * audioSymbolCount : lzTableSize;
    writeDescription(&writer, state.description, block.audio, block.channels, block.lengths, tableSize);
    state.audio = block.audio;
    if (block.audio) {
        state.channels = block.channels;
        // The channel position survives new tables unless it falls outside them: going from 4
        // channels to 2, position 1 stays and position 2 becomes 0.
        if (state.currentChannel >= state.channels)
            state.currentChannel = 0;
    }
    std::memset(state.lengths, 0, sizeof state.lengths);
    std::memcpy(state.lengths, block.lengths, tableSize);
    if (block.audio) {
        for (uint32_t k = 0; k < block.channels; ++k)
            canonicalCodes(state.lengths + k * audioSymbolCount, audioSymbolCount, state.codes + k * audioSymbolCount);
    } else {
        // Three separate codes lie end to end in one array, so callers add the sizes of the
        // preceding parts to a symbol to index it.
        canonicalCodes(state.lengths, mainSymbolCount, state.codes);
        canonicalCodes(state.lengths + mainSymbolCount, distanceSymbolCount, state.codes + mainSymbolCount);
        canonicalCodes(state.lengths + mainSymbolCount + distanceSymbolCount, repeatSymbolCount,
                       state.codes + mainSymbolCount + distanceSymbolCount);
    }
}

static inline void putSymbol(BitWriter& writer, const DecoderMirror& state, uint32_t index)
{
    putBits(writer, state.codes[index], state.lengths[index]);
}

void writeTableChange(BitWriter& writer, const DecoderMirror& state)
{
    // Coded under the old tables, so it has to go out before writeTables replaces them; in audio
    // it comes from the table of the channel due next.
    if (state.audio)
        putSymbol(writer, state, state.currentChannel * audioSymbolCount + audioNewTablesSymbol);
    else
        putSymbol(writer, state, newTablesSymbol);
}

void writeBlockBody(BitWriter& writer, DecoderMirror& state, const EntryPlan& plan, const TableBlock& block)
{
    if (block.audio) {
        for (uint32_t i = block.begin; i < block.end; ++i) {
            putSymbol(writer, state, state.currentChannel * audioSymbolCount + plan.deltas[i]);
            if (++state.currentChannel == state.channels)
                state.currentChannel = 0;
        }
        return;
    }
    for (uint32_t i = block.begin; i < block.end; ++i) {
        TokenParts parts = tokenParts(plan.tokens[i]);
        putSymbol(writer, state, parts.main);
        putBits(writer, parts.extra1, parts.extra1Bits);
        // A negative symbol means the token has no such part.
        if (parts.distanceSymbol >= 0)
            putSymbol(writer, state, mainSymbolCount + parts.distanceSymbol);
        if (parts.repeatSymbol >= 0)
            putSymbol(writer, state, mainSymbolCount + distanceSymbolCount + parts.repeatSymbol);
        putBits(writer, parts.extra2, parts.extra2Bits);
    }
}

void writeEntry(BitWriter& writer, DecoderMirror& state, const EntryPlan& plan, bool tablesSent)
{
    for (size_t b = 0; b < plan.blocks.size(); ++b) {
        if (b > 0) {
            writeTableChange(writer, state);
            writeTables(writer, state, plan.blocks[b]);
        } else if (!tablesSent) {
            writeTables(writer, state, plan.blocks[b]);
        }
        writeBlockBody(writer, state, plan, plan.blocks[b]);
    }
}
