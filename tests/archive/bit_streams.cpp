/*
 * Writes random compressed streams for the decoder's tests and tracks how many bytes they decode
 * to. describe draws code lengths, sends them and derives the codes; lzSymbol and audioSymbol send
 * symbols that have one; writeUntil mixes these with table changes up to a given size. The
 * channel, the recent distances and the old lengths outlast a table change, because later symbols
 * and descriptions build on them. A description must come before the first symbol, since the codes
 * start empty.
 */
#include "bit_streams.h"

#include "archive/huffman.h"

#include <algorithm>
#include <array>

void putLengthCode(Bits& b)
{
    // Equal lengths make the codes count up in symbol order, so a value is its own 5-bit code: 9
    // goes out as 01001.
    for (int i = 0; i < lengthCodeSymbolCount; ++i)
        b.put(5, 4);
}

// The i-th code of length L, in symbol order, is the first code of that length plus i; the first is where
// the limit of the shorter codes stands.
Code canonicalCode(const std::vector<uint8_t>& lengths)
{
    HuffmanTable table;
    buildHuffmanTable(lengths.data(), table, uint32_t(lengths.size()));
    Code code{lengths, std::vector<uint32_t>(lengths.size()), {}};
    for (uint32_t symbol = 0; symbol < lengths.size(); ++symbol)
        if (lengths[symbol] != 0)
            code.present.push_back(symbol);
    for (uint32_t length = 1; length <= maxCodeLength; ++length) {
        // The limit is aligned to 16 bits and the shift cuts it to this length. Lengths 1, 2, 2
        // leave a limit of 0x8000 after length 1; 0x8000 >> 14 is 2, so the codes are 0, 10 and
        // 11.
        uint32_t next = table.limits[length - 1] >> (16 - length);
        for (size_t symbol = 0; symbol < lengths.size(); ++symbol)
            if (lengths[symbol] == length)
                code.codes[symbol] = next++;
    }
    return code;
}

// A few symbols with short codes, or many with longer ones; lengths up to 15 either way.
std::vector<uint8_t> StreamWriter::randomLengths(uint32_t count, uint32_t required)
{
    uint32_t presentPercent = longCodes ? 100 : std::array{100u, 60u, 15u}[random() % 3];
    uint32_t shortest = longCodes ? maxCodeLength : 1 + random() % 8;
    std::vector<uint8_t> lengths(count);
    uint32_t space = 0;  // taken of the 2^15 of the code space
    for (uint32_t i = 0; i < count; ++i)
        if (i == required || random() % 100 < presentPercent) {
            lengths[i] = uint8_t(shortest + random() % (16 - shortest));
            space += 1u << (15 - lengths[i]);
        }
    // Lengthens codes until they fit.
    while (space > 1u << 15) {
        uint8_t& length = lengths[random() % count];
        if (length != 0 && length < maxCodeLength) {
            // One more bit halves a code's share of the space: from length 3 to 4 it falls from
            // 4096 to 2048, and 1 << 11 comes free.
            space -= 1u << (14 - length);
            ++length;
        }
    }
    return lengths;
}

void StreamWriter::describe(uint32_t channels)
{
    bool delta = random() % 2;
    audio = channels > 0;
    bits.put((audio ? 2 : 0) | (delta ? 1 : 0), 2);
    uint32_t size = lzTableSize;
    if (audio) {
        channelCount = channels;
        if (channel >= channelCount)
            channel = 0;
        bits.put(channels - 1, 2);
        size = channels * audioSymbolCount;
    }
    putLengthCode(bits);

    // Every table holds its table-change symbol and at least one byte.
    auto withByte = [&](uint32_t count, uint32_t required) {
        std::vector<uint8_t> part;
        // Without a coded byte, the fallback picks in lzSymbol and audioSymbol would return -1,
        // which indexes no code.
        do
            part = randomLengths(count, required);
        while (std::all_of(part.begin(), part.begin() + 256, [](uint8_t l) { return l == 0; }));
        return part;
    };
    std::vector<uint8_t> lengths(maxTableSize);
    auto place = [&](uint32_t at, const std::vector<uint8_t>& part) { std::copy(part.begin(), part.end(), lengths.begin() + at); };
    if (audio) {
        for (uint32_t k = 0; k < channels; ++k)
            place(k * audioSymbolCount, withByte(audioSymbolCount, audioNewTablesSymbol));
    } else {
        place(0, withByte(mainSymbolCount, newTablesSymbol));
        place(mainSymbolCount, randomLengths(distanceSymbolCount, random() % distanceSymbolCount));
        place(mainSymbolCount + distanceSymbolCount, randomLengths(repeatSymbolCount, random() % repeatSymbolCount));
    }
    // A delta is sent modulo 16: from 12 to 3 it is 7, and 12 + 7 = 19 is 3 again modulo 16.
    for (uint32_t i = 0; i < size; ++i)
        bits.put(delta ? (lengths[i] - oldLengths[i]) & 15 : lengths[i], 5);
    // Kept after a description in either mode, delta or not, since the next one may be a delta
    // against it.
    oldLengths = lengths;

    auto codeOf = [&](uint32_t at, uint32_t count) {
        return canonicalCode(std::vector<uint8_t>(lengths.begin() + at, lengths.begin() + at + count));
    };
    if (audio) {
        for (uint32_t k = 0; k < channels; ++k)
            audioCodes[k] = codeOf(k * audioSymbolCount, audioSymbolCount);
    } else {
        main = codeOf(0, mainSymbolCount);
        distance = codeOf(mainSymbolCount, distanceSymbolCount);
        repeat = codeOf(mainSymbolCount + distanceSymbolCount, repeatSymbolCount);
    }
}

// A random symbol of [first, end) that has a code, or -1.
uint32_t StreamWriter::pick(const Code& code, uint32_t first, uint32_t end)
{
    auto from = std::lower_bound(code.present.begin(), code.present.end(), first);
    auto to = std::lower_bound(from, code.present.end(), end);
    return from == to ? uint32_t(-1) : from[random() % (to - from)];
}

void StreamWriter::pushMatch(uint32_t length, uint32_t distance)
{
    recentDistances[recentIndex & 3] = distance;
    recentIndex += 1;
    lastDistance = distance;
    lastLength = length;
    produced += length;
}

void StreamWriter::lzSymbol(bool literalOnly)
{
    // No range holds newTablesSymbol: a description has to follow it, so only changeTables sends
    // it.
    static constexpr uint32_t kinds[][2] = {{0, 256}, {firstLongSymbol, mainSymbolCount},
                                            {firstShortSymbol, newTablesSymbol}, {firstRepeatSymbol, firstShortSymbol},
                                            {repeatLastSymbol, firstRepeatSymbol}};
    uint32_t kind = literalOnly || random() % 100 < literalPercent ? 0 : 1 + random() % 4;
    uint32_t s = pick(main, kinds[kind][0], kinds[kind][1]);
    if (s == uint32_t(-1))
        s = pick(main, 0, 256);
    main.put(bits, s);
    auto extra = [&](uint32_t width) {
        uint32_t value = width == 0 ? 0 : uint32_t(random()) & ((1u << width) - 1);
        bits.put(value, width);
        return value;
    };
    if (s < 256) {
        produced += 1;
    } else if (s >= firstLongSymbol) {
        uint32_t slot = s - firstLongSymbol;
        // The length's extra bits precede the distance's code. Each threshold the distance reaches
        // adds one to the length without a bit in the stream, so produced must count it here.
        uint32_t length = lengthBase[slot] + 3 + extra(lengthExtraBits[slot]);
        uint32_t d = pick(distance, 0, distanceSymbolCount);
        distance.put(bits, d);
        uint32_t dist = distanceBase[d] + 1 + extra(distanceExtraBits[d]);
        pushMatch(length + (dist >= longDistance1) + (dist >= longDistance2), dist);
    } else if (s == repeatLastSymbol) {
        // Before any match both values are 0, and this adds nothing to produced.
        pushMatch(lastLength, lastDistance);
    } else if (s < firstShortSymbol) {
        // An offset of 1 names the newest distance, 4 the oldest kept. With recentIndex at 6, the
        // newest stands in slot 5 & 3 = 1.
        uint32_t dist = recentDistances[(recentIndex - (s - repeatLastSymbol)) & 3];
        uint32_t slot = pick(repeat, 0, repeatSymbolCount);
        repeat.put(bits, slot);
        uint32_t length = lengthBase[slot] + 2 + extra(lengthExtraBits[slot]);
        pushMatch(length + (dist >= repeatDistance0) + (dist >= longDistance1) + (dist >= longDistance2), dist);
    } else {
        uint32_t slot = s - firstShortSymbol;
        pushMatch(2, shortDistanceBase[slot] + 1 + extra(shortDistanceExtraBits[slot]));
    }
}

// Mostly small deltas, as sound has them, so that the predictor's weights move.
void StreamWriter::audioSymbol()
{
    const Code& code = audioCodes[channel];
    // Deltas of -4 to 4 wrap to symbols 252 to 255 and 0 to 4.
    uint32_t s = uint8_t(int(random() % 9) - 4);
    if (code.lengths[s] == 0 || random() % 8 == 0)
        s = pick(code, 0, 256);
    code.put(bits, s);
    produced += 1;
    channel = (channel + 1) % channelCount;
}

void StreamWriter::changeTables()
{
    // The symbol stands where the next sound byte would, so it takes the code of the channel whose
    // turn it is.
    if (audio)
        audioCodes[channel].put(bits, audioNewTablesSymbol);
    else
        main.put(bits, newTablesSymbol);
    describe(random() % 2 ? 0 : 1 + random() % maxChannels);
}

void StreamWriter::writeUntil(uint64_t size)
{
    // size is the total since the writer began, not an addition. Stopping longestMatch short of it
    // keeps a match from running past the end.
    while (produced + longestMatch < size) {
        if (random() % 1000 < changePerMille)
            changeTables();
        else if (audio)
            audioSymbol();
        else
            lzSymbol(false);
    }
    // A literal or a sound byte, one byte each, ends the stream on the byte.
    while (produced < size)
        audio ? audioSymbol() : lzSymbol(true);
}
