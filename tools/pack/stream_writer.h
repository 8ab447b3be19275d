// Writes planned blocks as the decoder reads them: table descriptions, table changes and coded symbols.
#pragma once

#include "bit_writer.h"
#include "stream_plan.h"
#include "table_description.h"

#include <cstdint>

// The writer's mirror of what the decoder holds while it reads the stream: the previous description, and
// the tables in force.
struct DecoderMirror {
    DescriptionState description;
    bool audio = false;
    uint32_t channels = 1;
    uint32_t currentChannel = 0;
    uint8_t lengths[maxTableSize] = {};
    uint16_t codes[maxTableSize] = {};
};

void resetDecoderMirror(DecoderMirror& state);

// The description of block's tables, which are in force from then on.
void writeTables(BitWriter& writer, DecoderMirror& state, const TableBlock& block);
// The symbol that makes the decoder read a table description next.
void writeTableChange(BitWriter& writer, const DecoderMirror& state);
// The block's tokens or deltas under the tables in force.
void writeBlockBody(BitWriter& writer, DecoderMirror& state, const EntryPlan& plan, const TableBlock& block);

// The whole plan; the first block's tables are written first unless the previous entry of a solid
// stream sent them at its end.
void writeEntry(BitWriter& writer, DecoderMirror& state, const EntryPlan& plan, bool tablesSent);
