// An entry's coded stream before it is written: the tokens or deltas and the tables they are coded with,
// in blocks. A new block sends new tables; blocks are cut where the statistics change enough to pay for it.
#pragma once

#include "lz_tokens.h"
#include "table_description.h"

#include <cstdint>
#include <vector>

struct TableBlock {
    bool audio = false;
    uint32_t channels = 1;       // multimedia mode: 1..4
    uint32_t begin = 0, end = 0; // tokens (LZ mode) or deltas (multimedia mode) of the plan
    uint8_t lengths[maxTableSize] = {};
};

struct EntryPlan {
    std::vector<LzToken> tokens;
    std::vector<uint8_t> deltas;  // multimedia mode: each byte as its coded delta
    std::vector<TableBlock> blocks;
    uint64_t bits = 0;            // the estimated size of the stream
};

// Every table keeps a code for its table-change symbol, so any block can be followed by new tables.
void lzLengths(const LzCounts& counts, uint8_t* lengths);

// Splits tokens[begin, end) into blocks appended to plan.blocks; adds their estimated size to plan.bits.
void splitLzBlocks(EntryPlan& plan, uint32_t begin, uint32_t end, DescriptionState& description);

// The same for deltas[begin, end), of channels interleaved channels starting with firstChannel.
void splitAudioBlocks(EntryPlan& plan, uint32_t begin, uint32_t end, uint32_t channels, uint32_t firstChannel,
                      DescriptionState& description);

// Bytes covered by tokens[begin, end).
uint32_t coveredBytes(const std::vector<LzToken>& tokens, uint32_t begin, uint32_t end);
