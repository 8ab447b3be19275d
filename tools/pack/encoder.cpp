// The version-2.0 compressor: LZ mode through an optimal parse over the whole window, multimedia mode for
// PCM WAV entries where it codes smaller, and solid streams whose entries share the decoder's state.
#include "encoder.h"

#include "audio_mode.h"
#include "lz_parser.h"
#include "match_finder.h"
#include "stream_plan.h"
#include "stream_writer.h"

#include <algorithm>

constexpr uint32_t regionBytes = windowSize;  // the parse keeps the matches of this many positions at once
// Prices for the optimal parse come from a quick parse first, then from the optimal parse itself.
constexpr int parsePasses = 2;
// Bytes from the end of an entry's last symbol to the end of its data. With at least this many the decoder
// reads the tables sent there for the next entry: it checks for five, and no refill comes up empty first.
constexpr uint32_t trailingRoom = 30;

namespace {

// The decoder state that one entry of a solid stream leaves to the next.
struct ChainState {
    LzHistory history{};
    AudioState audio{};
    uint32_t currentChannel = 0;
    DescriptionState description{};  // as the planner estimates it
};

void appendPlan(EntryPlan& into, const EntryPlan& part)
{
    uint32_t tokenOffset = uint32_t(into.tokens.size());
    uint32_t deltaOffset = uint32_t(into.deltas.size());
    into.tokens.insert(into.tokens.end(), part.tokens.begin(), part.tokens.end());
    into.deltas.insert(into.deltas.end(), part.deltas.begin(), part.deltas.end());
    for (TableBlock block : part.blocks) {
        uint32_t offset = block.audio ? deltaOffset : tokenOffset;
        block.begin += offset;
        block.end += offset;
        into.blocks.push_back(block);
    }
    into.bits += part.bits;
}

EntryPlan planLz(MatchFinder& finder, uint32_t begin, uint32_t end, ChainState& state)
{
    const uint8_t* data = finder.data;
    EntryPlan plan;
    MatchCache cache;
    for (uint32_t regionBegin = begin; regionBegin < end; regionBegin += std::min(regionBytes, end - regionBegin)) {
        uint32_t regionEnd = regionBegin + std::min(regionBytes, end - regionBegin);
        collectMatches(finder, regionBegin, regionEnd, cache);
        std::vector<PricedRange> prices{{regionBegin, initialPrices(data, regionBegin, regionEnd)}};
        for (int pass = 0; pass < parsePasses; ++pass) {
            EntryPlan region;
            LzHistory history = state.history;
            if (pass == 0)
                greedyParse(data, regionBegin, regionEnd, state.history, cache, region.tokens);
            else
                history = parseLz(data, regionBegin, regionEnd, state.history, cache, prices, region.tokens);
            DescriptionState description = state.description;
            splitLzBlocks(region, 0, uint32_t(region.tokens.size()), description);
            if (pass + 1 == parsePasses) {
                appendPlan(plan, region);
                state.history = history;
                state.description = description;
                break;
            }
            prices.clear();
            uint32_t position = regionBegin;
            for (const TableBlock& block : region.blocks) {
                prices.push_back({position, pricesFromLengths(block.lengths)});
                position += coveredBytes(region.tokens, block.begin, block.end);
            }
        }
    }
    return plan;
}

EntryPlan planAudio(const uint8_t* bytes, uint32_t size, uint32_t channels, ChainState& state)
{
    EntryPlan plan;
    uint32_t firstChannel = state.currentChannel < channels ? state.currentChannel : 0;
    audioDeltas(state.audio, bytes, size, channels, firstChannel, plan.deltas);
    splitAudioBlocks(plan, 0, size, channels, firstChannel, state.description);
    state.currentChannel = (firstChannel + size) % channels;
    return plan;
}

// The entry at data[begin, end) of the finder's buffer, in whichever mode codes it smaller.
EntryPlan planEntry(MatchFinder& finder, uint32_t begin, uint32_t end, ChainState& state)
{
    ChainState lzState = state;
    EntryPlan best = planLz(finder, begin, end, lzState);
    ChainState bestState = lzState;
    for (uint32_t channels : audioChannelChoices(finder.data + begin, end - begin)) {
        ChainState audioState = state;
        EntryPlan audio = planAudio(finder.data + begin, end - begin, channels, audioState);
        if (audio.bits < best.bits) {
            best = std::move(audio);
            bestState = audioState;
        }
    }
    state = bestState;
    return best;
}

// The packed data of a stream's entries in order. Each entry but the last ends with the tables the next
// one starts with.
std::vector<std::vector<uint8_t>> writeStream(const std::vector<EntryPlan>& plans)
{
    DecoderMirror state;
    resetDecoderMirror(state);
    std::vector<std::vector<uint8_t>> streams;
    for (size_t k = 0; k < plans.size(); ++k) {
        BitWriter writer;
        writeEntry(writer, state, plans[k], k > 0);
        if (k + 1 < plans.size()) {
            size_t symbolsEnd = bitPosition(writer) / 8;
            writeTableChange(writer, state);
            writeTables(writer, state, plans[k + 1].blocks[0]);
            flushBits(writer);
            if (writer.bytes.size() < symbolsEnd + trailingRoom)
                writer.bytes.resize(symbolsEnd + trailingRoom, 0);
        }
        flushBits(writer);
        streams.push_back(std::move(writer.bytes));
    }
    return streams;
}

// Plans the entries as one stream over their bytes laid end to end, as the decoder's window sees them.
std::vector<std::vector<uint8_t>> encodeStream(const std::vector<const std::vector<uint8_t>*>& contents)
{
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>* content : contents)
        bytes.insert(bytes.end(), content->begin(), content->end());
    MatchFinder finder;
    initMatchFinder(finder, bytes.data(), uint32_t(bytes.size()));
    ChainState state;
    resetDescriptionState(state.description);
    std::vector<EntryPlan> plans;
    uint32_t begin = 0;
    for (const std::vector<uint8_t>* content : contents) {
        uint32_t end = begin + uint32_t(content->size());
        plans.push_back(planEntry(finder, begin, end, state));
        begin = end;
    }
    return writeStream(plans);
}

}

std::vector<EncodedEntry> encodeEntries(const std::vector<std::vector<uint8_t>>& contents, const EncodeOptions& options)
{
    std::vector<EncodedEntry> entries;
    for (const std::vector<uint8_t>& content : contents)
        entries.push_back({content, false, false});
    if (options.store)
        return entries;

    uint64_t total = 0, done = 0;
    for (const std::vector<uint8_t>& content : contents)
        total += content.size();
    auto tell = [&](size_t entry) {
        if (options.progress)
            options.progress(entry, done, total, options.progressContext);
    };
    if (!options.solid) {
        for (size_t i = 0; i < entries.size(); ++i) {
            EncodedEntry& entry = entries[i];
            if (entry.packed.empty())
                continue;
            tell(i);
            done += entry.packed.size();
            std::vector<uint8_t> packed = encodeStream({&entry.packed})[0];
            if (packed.size() < entry.packed.size())
                entry = {std::move(packed), true, false};
        }
        return entries;
    }

    // An entry that a solid stream does not make smaller is stored and leaves the stream, which changes what
    // follows it; so the stream is made again without it until every entry in it pays.
    std::vector<bool> stored(contents.size());
    for (size_t i = 0; i < contents.size(); ++i)
        stored[i] = contents[i].empty();
    for (;;) {
        std::vector<size_t> chain;
        std::vector<const std::vector<uint8_t>*> chainContents;
        for (size_t i = 0; i < contents.size(); ++i)
            if (!stored[i]) {
                chain.push_back(i);
                chainContents.push_back(&contents[i]);
            }
        if (chain.empty())
            return entries;
        tell(chain.size());
        std::vector<std::vector<uint8_t>> streams = encodeStream(chainContents);
        bool changed = false;
        for (size_t k = 0; k < chain.size(); ++k)
            if (streams[k].size() >= contents[chain[k]].size()) {
                stored[chain[k]] = true;
                changed = true;
            }
        if (changed)
            continue;
        for (size_t k = 0; k < chain.size(); ++k)
            entries[chain[k]] = {std::move(streams[k]), true, k > 0};
        return entries;
    }
}
