/*
 * Cuts the tokens or audio deltas of an entry into blocks that each carry their own code tables,
 * and adds the estimated size of each block to the plan. Both splitters count symbols over pieces
 * of fixed size, then pass the counts, the piece bounds and the extra bits to splitPieces, which
 * merges neighbours while that is no dearer than a new table. The description state is handed on
 * from block to block, so ranges have to be split in the order they are written.
 */
#include "stream_plan.h"

#include "huffman_code.h"

#include <cstring>

constexpr uint32_t lzPieceTokens = 2048;    // the unit in which LZ blocks grow
constexpr uint32_t audioPieceBytes = 16384; // the unit in which multimedia blocks grow
constexpr uint64_t changeSymbolBits = 12;   // about what a table-change symbol costs

// Works on a copy, so the extra count given to the table-change symbol stays out of the caller's
// statistics. The three tables lie end to end in one array, and each gets a code of its own.
void lzLengths(const LzCounts& counts, uint8_t* lengths)
{
    uint32_t reserved[lzTableSize];
    std::memcpy(reserved, counts.counts, sizeof reserved);
    // Tokens do not count this symbol, and with a count of zero it could be left without a code,
    // so that the block could not announce new tables.
    reserved[newTablesSymbol]++;
    limitedCodeLengths(reserved, mainSymbolCount, maxCodeLength, lengths);
    limitedCodeLengths(reserved + mainSymbolCount, distanceSymbolCount, maxCodeLength, lengths + mainSymbolCount);
    limitedCodeLengths(reserved + mainSymbolCount + distanceSymbolCount, repeatSymbolCount, maxCodeLength,
                       lengths + mainSymbolCount + distanceSymbolCount);
}

// The range is of token indexes, end excluded. A literal has length 0 and so counts as 1 here: a
// literal, a match of 5 and a literal cover 7 bytes.
uint32_t coveredBytes(const std::vector<LzToken>& tokens, uint32_t begin, uint32_t end)
{
    uint32_t bytes = 0;
    for (uint32_t i = begin; i < end; ++i)
        bytes += tokens[i].symbol < 256 ? 1 : tokens[i].length;
    return bytes;
}

namespace {

// Symbol counts of one candidate block, with a way to price them under their own best code.
struct Counts {
    std::vector<uint32_t> counts;
    uint32_t tableSize;
};

// Fills lengths, which needs room for tableSize entries, and prices the true counts with them. The
// reserved table-change symbol shapes the code but is not in the sum; splitPieces adds
// changeSymbolBits for it.
uint64_t ownCodeBits(const Counts& c, bool audio, uint8_t* lengths)
{
    if (audio) {
        uint32_t channels = c.tableSize / audioSymbolCount;
        std::vector<uint32_t> reserved(c.counts);
        for (uint32_t k = 0; k < channels; ++k) {
            reserved[k * audioSymbolCount + audioNewTablesSymbol]++;
            limitedCodeLengths(reserved.data() + k * audioSymbolCount, audioSymbolCount, maxCodeLength,
                               lengths + k * audioSymbolCount);
        }
    } else {
        LzCounts lz;
        std::memcpy(lz.counts, c.counts.data(), sizeof lz.counts);
        lzLengths(lz, lengths);
    }
    return codedBits(c.counts.data(), lengths, c.tableSize);
}

// Both sides must have the same table size, as the pieces of one split do.
void addCounts(Counts& into, const Counts& from)
{
    for (uint32_t s = 0; s < into.tableSize; ++s)
        into.counts[s] += from.counts[s];
}

// Grows blocks piece by piece: a piece joins the current block unless its own tables, description
// included, code it smaller. extraBits holds what the pieces cost outside the tables (extra bits).
void splitPieces(EntryPlan& plan, const std::vector<Counts>& pieces, const std::vector<uint32_t>& bounds,
                 const std::vector<uint64_t>& extraBits, bool audio, uint32_t channels,
                 DescriptionState& description)
{
    // An empty range adds no block and leaves the description state alone.
    if (pieces.empty())
        return;
    uint32_t tableSize = pieces[0].tableSize;
    TableBlock block;
    block.audio = audio;
    block.channels = channels;
    block.begin = bounds[0];
    Counts current = pieces[0];
    uint64_t currentBits = ownCodeBits(current, audio, block.lengths);
    uint64_t currentExtra = extraBits[0];
    std::vector<uint8_t> pieceLengths(maxTableSize), mergedLengths(maxTableSize);

    // Closes the current block at end. It reads block.lengths, currentBits and currentExtra, so
    // these must still belong to the old block when it runs. The null output means that the
    // description is only priced here.
    auto finish = [&](uint32_t end) {
        block.end = end;
        plan.bits += currentBits + currentExtra + changeSymbolBits +
                     writeDescription(nullptr, description, audio, channels, block.lengths, tableSize);
        plan.blocks.push_back(block);
    };

    for (size_t p = 1; p < pieces.size(); ++p) {
        Counts merged = current;
        addCounts(merged, pieces[p]);
        uint64_t mergedBits = ownCodeBits(merged, audio, mergedLengths.data());
        uint64_t pieceBits = ownCodeBits(pieces[p], audio, pieceLengths.data());
        // Extra bits are left out, since they cost the same whether or not the blocks are split.
        uint64_t splitCost = currentBits + pieceBits + changeSymbolBits +
                             descriptionBits(description, audio, channels, pieceLengths.data(), tableSize);
        // A tie merges. With 9000 bits so far, 8000 for the piece and 500 for its description,
        // splitting costs 17512: a merged size of 17400 joins, 17600 starts a new block.
        if (mergedBits <= splitCost) {
            current = merged;
            currentBits = mergedBits;
            std::memcpy(block.lengths, mergedLengths.data(), tableSize);
        } else {
            finish(bounds[p]);
            block.begin = bounds[p];
            current = pieces[p];
            currentBits = pieceBits;
            // Only cleared here, because the line after the branches adds this piece's extra bits
            // in both cases.
            currentExtra = 0;
            std::memcpy(block.lengths, pieceLengths.data(), tableSize);
        }
        currentExtra += extraBits[p];
    }
    // The last block is still open when the loop ends; bounds holds one more entry than pieces,
    // the end of the range.
    finish(bounds.back());
}

}

// Here begin and end index plan.tokens, not bytes. A range of 5000 tokens from 0 gives pieces of
// 2048, 2048 and 904, with bounds 0, 2048, 4096 and 5000.
void splitLzBlocks(EntryPlan& plan, uint32_t begin, uint32_t end, DescriptionState& description)
{
    std::vector<Counts> pieces;
    std::vector<uint32_t> bounds;
    std::vector<uint64_t> extraBits;
    for (uint32_t at = begin; at < end; at += lzPieceTokens) {
        uint32_t stop = end - at < lzPieceTokens ? end : at + lzPieceTokens;
        Counts piece{std::vector<uint32_t>(lzTableSize, 0), lzTableSize};
        uint64_t extra = 0;
        for (uint32_t i = at; i < stop; ++i) {
            TokenParts parts = tokenParts(plan.tokens[i]);
            piece.counts[parts.main]++;
            if (parts.distanceSymbol >= 0)
                piece.counts[mainSymbolCount + parts.distanceSymbol]++;
            if (parts.repeatSymbol >= 0)
                piece.counts[mainSymbolCount + distanceSymbolCount + parts.repeatSymbol]++;
            extra += parts.extra1Bits + parts.extra2Bits;
        }
        pieces.push_back(std::move(piece));
        bounds.push_back(at);
        extraBits.push_back(extra);
    }
    bounds.push_back(end);
    splitPieces(plan, pieces, bounds, extraBits, false, 1, description);
}

// Here begin and end index plan.deltas, and channels must not be 0. Every channel has its own
// table of audioSymbolCount symbols, laid end to end.
void splitAudioBlocks(EntryPlan& plan, uint32_t begin, uint32_t end, uint32_t channels, uint32_t firstChannel,
                      DescriptionState& description)
{
    std::vector<Counts> pieces;
    std::vector<uint32_t> bounds;
    std::vector<uint64_t> extraBits;
    uint32_t tableSize = channels * audioSymbolCount;
    for (uint32_t at = begin; at < end; at += audioPieceBytes) {
        uint32_t stop = end - at < audioPieceBytes ? end : at + audioPieceBytes;
        Counts piece{std::vector<uint32_t>(tableSize, 0), tableSize};
        // Counting from begin rather than at keeps the channels in turn across pieces. With 2
        // channels and firstChannel 1, the first delta goes to table 1, the next to table 0.
        for (uint32_t i = at; i < stop; ++i)
            piece.counts[((firstChannel + i - begin) % channels) * audioSymbolCount + plan.deltas[i]]++;
        pieces.push_back(std::move(piece));
        bounds.push_back(at);
        // A delta is coded by its symbol alone.
        extraBits.push_back(0);
    }
    bounds.push_back(end);
    splitPieces(plan, pieces, bounds, extraBits, true, channels, description);
}
