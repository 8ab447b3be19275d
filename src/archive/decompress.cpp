// The version-2.0 decoder: LZ mode over the 1 MiB window and multimedia mode, with tables sent in the
// stream. The input refill points, the window flushes and the length adjustments follow the format exactly,
// so the bytes of a well-formed stream come out as any decoder of the format produces them. On top of
// that, a stream that runs out of input is refused rather than decoded over stale bytes, and one that
// overruns its entry is reported.
#include "archive/archive_format.h"
#include "archive/audio_predictor.h"
#include "archive/codec_format.h"
#include "archive/decoder.h"
#include "archive/huffman.h"
#include "archive/reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

constexpr uint32_t inputKeep = 32;            // bytes carried over to the front on a later fill
constexpr uint32_t symbolRefillAt = 8162;     // before a symbol of the main loop
constexpr uint32_t tablesRefillAt = 8167;     // at the start of a table description
constexpr uint32_t lengthRefillAt = 8187;     // before each code of a table description
constexpr uint32_t flushMargin = 270;         // more than the longest match
constexpr uint32_t passSymbols = 4;           // the most symbols in a pass of a run (see lzRun)
constexpr uint32_t keepAhead = 32768;         // destination bytes kept at a time when decoding straight

static inline uint32_t peekBits(const DecoderState& d)
{
    const uint8_t* p = d.inputBuffer + d.inputPos;
    uint32_t word = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return (word << d.inputBit) >> 16;
}

static inline void skipBits(DecoderState& d, uint32_t n)
{
    d.inputBit += n;
    d.inputPos += d.inputBit >> 3;
    d.inputBit &= 7;
}

// The extra bits that follow each main symbol's code: a short match's distance field, a long match's length
// field.
static constexpr std::array<uint8_t, mainSymbolCount> mainExtraBits = [] {
    std::array<uint8_t, mainSymbolCount> bits{};
    for (int slot = 0; slot < 8; ++slot)
        bits[firstShortSymbol + slot] = shortDistanceExtraBits[slot];
    for (int slot = 0; slot < 28; ++slot)
        bits[firstLongSymbol + slot] = lengthExtraBits[slot];
    return bits;
}();

static bool inputOverrun(const DecoderState& d)
{
    return uint64_t(d.inputPos) * 8 + d.inputBit > uint64_t(d.inputValid) * 8;
}

static void refillInput(ArchiveReader& reader, DecoderState& d, bool first)
{
    if (first) {
        d.inputEnd = readPacked(reader, d.inputBuffer, inputBufferSize);
        d.inputValid = d.inputEnd;
        d.inputPos = 0;
        return;
    }
    std::memmove(d.inputBuffer, d.inputBuffer + inputBufferSize - inputKeep, inputKeep);
    d.inputPos &= inputKeep - 1;
    uint32_t count = readPacked(reader, d.inputBuffer + inputKeep, inputBufferSize - inputKeep);
    if (count > 0) {
        d.inputEnd = count + inputKeep;
        d.inputValid = d.inputEnd;
    } else {
        d.inputEnd = d.inputPos;
        d.inputValid = d.inputValid > inputBufferSize - inputKeep ? d.inputValid - (inputBufferSize - inputKeep) : 0;
    }
}

static void readTables(ArchiveReader& reader, DecoderState& d)
{
    if (d.inputPos > tablesRefillAt)
        refillInput(reader, d, false);
    uint32_t b = peekBits(d);
    d.audioMode = (b & tablesAudioBit) != 0;
    if ((b & tablesDeltaBit) == 0)
        std::memset(d.oldLengths, 0, sizeof d.oldLengths);
    skipBits(d, 2);

    uint32_t tableSize = lzTableSize;
    if (d.audioMode) {
        d.channelCount = ((b >> 12) & 3) + 1;
        if (d.currentChannel >= d.channelCount)
            d.currentChannel = 0;
        skipBits(d, 2);
        tableSize = d.channelCount * audioSymbolCount;
    }

    uint8_t codeLengths[lengthCodeSymbolCount];
    for (uint8_t& length : codeLengths) {
        length = uint8_t(peekBits(d) >> 12);
        skipBits(d, 4);
    }
    buildHuffmanTable(codeLengths, d.lengthCodeTable, lengthCodeSymbolCount);

    // Places past the table size end up 0, for a later, larger description that keeps the old lengths.
    uint8_t lengths[maxTableSize] = {};
    uint32_t i = 0;
    while (i < tableSize) {
        if (d.inputPos > lengthRefillAt)
            refillInput(reader, d, false);
        uint32_t entry = decodeSymbolFast(d.lengthCodeTable, peekBits(d));
        skipBits(d, entryLength(entry));
        uint32_t c = entrySymbol(entry);
        if (c < 16) {
            lengths[i] = uint8_t((c + d.oldLengths[i]) & 15);
            ++i;
        } else if (c == 16) {
            uint32_t n = (peekBits(d) >> 14) + 3;
            skipBits(d, 2);
            // With no length before it, a repeat repeats 0.
            uint8_t previous = i > 0 ? lengths[i - 1] : 0;
            for (; n > 0 && i < tableSize; --n)
                lengths[i++] = previous;
        } else {
            uint32_t n;
            if (c == 17) {
                n = (peekBits(d) >> 13) + 3;
                skipBits(d, 3);
            } else {
                n = (peekBits(d) >> 9) + 11;
                skipBits(d, 7);
            }
            for (; n > 0 && i < tableSize; --n)
                lengths[i++] = 0;
        }
    }

    if (d.audioMode) {
        for (uint32_t k = 0; k < d.channelCount; ++k)
            buildHuffmanTable(lengths + k * audioSymbolCount, d.audioTables[k], audioSymbolCount);
    } else {
        buildHuffmanTable(lengths, d.mainTable, mainSymbolCount, mainExtraBits.data());
        buildHuffmanTable(lengths + mainSymbolCount, d.distanceTable, distanceSymbolCount, distanceExtraBits);
        buildHuffmanTable(lengths + mainSymbolCount + distanceSymbolCount, d.repeatTable, repeatSymbolCount,
                          lengthExtraBits);
    }
    std::memcpy(d.oldLengths, lengths, sizeof d.oldLengths);
    if (inputOverrun(d))
        d.streamDamaged = true;
}

static void readTrailingTables(ArchiveReader& reader, DecoderState& d)
{
    if (d.inputPos + 5 > d.inputEnd)
        return;
    const HuffmanTable& table = d.audioMode ? d.audioTables[d.currentChannel] : d.mainTable;
    uint32_t entry = decodeSymbolFast(table, peekBits(d));
    skipBits(d, entryLength(entry));
    uint32_t s = entrySymbol(entry);
    if (s == (d.audioMode ? uint32_t(audioNewTablesSymbol) : uint32_t(newTablesSymbol)))
        readTables(reader, d);
}

static void flushWindow(ArchiveReader& reader, DecoderState& d)
{
    if (!reader.entryFound) {
        d.flushedPos = d.windowPos;
        return;
    }
    uint32_t first, second;
    if (d.windowPos < d.flushedPos) {
        first = windowSize - d.flushedPos;
        second = d.windowPos;
    } else {
        first = d.windowPos - d.flushedPos;
        second = 0;
    }
    // The whole piece is refused when it would carry the entry past its size.
    uint32_t& written = *reader.sizeResult;
    if (uint64_t(written) + first + second > reader.fileHeader.unpackedSize) {
        reader.remainingOutput = -1;
        d.outputOverrun = true;
    } else {
        std::memcpy(reader.destination + written, d.window + d.flushedPos, first);
        std::memcpy(reader.destination + written + first, d.window, second);
        written += first + second;
    }
    d.flushedPos = d.windowPos;
}

// An entry decoded straight reads nothing from the window, which is then cleared only once an entry needs it.
static void resetDecoder(DecoderState& d, bool continues, bool straight)
{
    d.inputPos = 0;
    d.inputBit = 0;
    if (continues)
        return;
    d.currentChannel = 0;
    d.audio = AudioState{};
    d.history = MatchHistory{};
    if (d.window != d.dirtyWindow) {
        d.dirtyWindow = d.window;
        d.windowDirty = windowSize;
    }
    if (!straight) {
        std::memset(d.window, 0, d.windowDirty);
        d.windowDirty = 0;
    }
    std::memset(d.oldLengths, 0, sizeof d.oldLengths);
    d.flushedPos = 0;
    d.windowPos = 0;
}

static inline void copy8(uint8_t* to, const uint8_t* from)
{
    uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
}

// Copies length bytes from distance back, byte by byte as the format defines it, so that a distance shorter
// than the length repeats the bytes just written. Where neither range wraps, whole words are moved whose
// source bytes are final already: the source lies behind, or, once the window has wrapped, ahead past the
// match. Nothing is written past the match but what is there, since the window's next bytes may still be
// read from at the distance of its whole size.
[[gnu::always_inline]] static inline void copyMatch(uint8_t* window, uint32_t& position, uint32_t length, uint32_t distance)
{
    uint32_t source = (position - distance) & windowMask;
    if ((source < position || source >= position + length) && position + length <= windowSize &&
        source + length <= windowSize) {
        uint8_t* to = window + position;
        const uint8_t* from = window + source;
        if (length < 8 && distance >= 8 && position + 8 <= windowSize && source + 8 <= windowSize &&
            std::endian::native == std::endian::little) {
            // One word: its bytes past the match keep what the window holds there.
            uint64_t copied, kept;
            std::memcpy(&copied, from, 8);
            std::memcpy(&kept, to, 8);
            uint64_t mask = (uint64_t(1) << (8 * length)) - 1;
            uint64_t word = (copied & mask) | (kept & ~mask);
            std::memcpy(to, &word, 8);
            position = (position + length) & windowMask;
            return;
        }
        position = (position + length) & windowMask;
        if (length < 8) {
            for (uint32_t i = 0; i < length; ++i)
                to[i] = from[i];
            return;
        }
        if (distance == 1) {
            std::memset(to, *from, length);
            return;
        }
        // A short distance repeats a pattern: after its first 16 bytes, every word can be read from a
        // multiple of the distance of at least 8 back.
        uint32_t step = distance;
        uint32_t i = 0;
        if (distance < 8) {
            step = distance * ((8 + distance - 1) / distance);
            for (; i < 16 && i < length; ++i)
                to[i] = from[i];
            from = to - step;
        }
        for (; i + 8 <= length; i += 8)
            copy8(to + i, from + i);
        if (i < length)
            copy8(to + length - 8, from + length - 8);
        return;
    }
    for (; length > 0; --length) {
        window[position] = window[(position - distance) & windowMask];
        position = (position + 1) & windowMask;
    }
}

// Decoding straight into the destination: output position p is destination[p], and a match reads the bytes
// it repeats from there too. A match from before the entry's first byte reads what a cleared window holds
// there, zeros.
constexpr uint32_t straightOvershoot = 32;  // bytes a straight match may write past its end
// The most a pass of a run writes past the position it starts at.
constexpr uint32_t straightPassReach = (passSymbols - 1) + longestMatch + straightOvershoot;

static inline void copy16(uint8_t* to, const uint8_t* from)
{
    uint64_t words[2];
    std::memcpy(words, from, 16);
    std::memcpy(to, words, 16);
}

// Byte by byte, as the format defines a match, and nothing at or past end. A distance of 0 (the history's
// before any match) reads the byte at the window position itself, which is the byte a window's size back.
static void copyStraightExactly(uint8_t* out, uint32_t position, uint32_t length, uint32_t distance, uint32_t end)
{
    uint32_t back = distance == 0 ? windowSize : distance;
    for (uint32_t p = position; p < position + length && p < end; ++p)
        out[p] = p >= back ? out[p - back] : 0;
}

// A match in whole words, whose bytes past the match (up to straightOvershoot of them) the next symbols
// write over. A word is read only from bytes that are final: from at least its width back, or, for a
// shorter distance, from the multiple of the distance at least 8 back once that many bytes are written.
[[gnu::always_inline]] static inline void copyStraight(uint8_t* out, uint32_t& position, uint32_t length,
                                                      uint32_t distance)
{
    uint8_t* to = out + position;
    if (distance - 1 >= position) [[unlikely]] {
        copyStraightExactly(out, position, length, distance, position + length);
        position += length;
        return;
    }
    position += length;
    const uint8_t* from = to - distance;
    // Most matches are at most 32 bytes long: they take no loop.
    if (distance >= 16) {
        copy16(to, from);
        copy16(to + 16, from + 16);
        for (uint32_t i = 32; i < length; i += 16)
            copy16(to + i, from + i);
        return;
    }
    if (distance >= 8) {
        for (uint32_t i = 0; i < 32; i += 8)
            copy8(to + i, from + i);
        for (uint32_t i = 32; i < length; i += 8)
            copy8(to + i, from + i);
        return;
    }
    if (distance == 1) {
        uint64_t word = uint64_t(*from) * 0x0101010101010101u;
        for (uint32_t i = 0; i < length; i += 8)
            std::memcpy(to + i, &word, 8);
        return;
    }
    // The smallest multiple of the distance that is at least 8.
    static constexpr uint8_t patternSteps[8] = {0, 0, 8, 9, 8, 10, 12, 14};
    uint32_t step = patternSteps[distance];
    uint32_t i = 0;
    for (; i < step && i < length; ++i)
        to[i] = from[i];
    for (; i < length; i += 8)
        copy8(to + i, to + i - step);
}

static inline uint64_t load64(const uint8_t* p)
{
    uint64_t word;
    std::memcpy(&word, p, 8);
    return __builtin_bswap64(word);
}

// The decoding loop's input: a 64-bit register of bits, most significant first, topped up once per symbol
// to at least 56 bits, enough for the longest symbol (15 + 5 + 15 + 16 bits).
struct BitInput {
    const uint8_t* next;  // the next byte to enter bits
    uint64_t bits;
    // Its low 6 bits: the bits in bits that are input. The bits above are left to whatever a code's whole
    // table entry, subtracted, leaves there, which saves masking out the code's length for the count.
    uint32_t count;
};

static inline uint32_t bitCount(const BitInput& in)
{
    return in.count & 63;
}

static inline void refill(BitInput& in)
{
    in.bits |= load64(in.next) >> bitCount(in);
    in.next += (bitCount(in) ^ 63) >> 3;  // the whole bytes that fit
    in.count |= 56;
}

static inline void consume(BitInput& in, uint32_t n)
{
    in.bits <<= n;
    in.count -= n;
}

// Consumes the code of a lookup entry, whose length is its low 6 bits.
static inline void consumeCode(BitInput& in, uint32_t entry)
{
    in.bits <<= entryLength(entry);
    in.count -= entry;
}

// A code as decoded, with the input it was read from: where its table has extra bits, the lookup consumed
// them with the code, and they are read from there, off the path from one lookup to the next.
struct Code {
    uint32_t entry;  // symbol << 6 | the bits consumed
    uint64_t bits;   // the input before them
};

static inline uint32_t codeSymbol(Code code)
{
    return entrySymbol(code.entry);
}

// The field of extra bits, width of them, that ended the bits the code consumed.
static inline uint32_t codeExtra(Code code, uint32_t width)
{
    return uint32_t(code.bits >> (64 - entryLength(code.entry))) & ((1u << width) - 1);
}

static inline Code decodeCode(BitInput& in, const HuffmanTable& table)
{
    uint32_t entry = table.lookup[in.bits >> (64 - lookupBits)];
    if (entry == 0)
        entry = decodeLongSymbol(table, uint32_t(in.bits >> 48));
    Code code{entry, in.bits};
    consumeCode(in, entry);
    return code;
}

// decodeCode with a refill between the lookup and the code's consumption, so that the lookup, the step the
// next one waits for, need not wait for the refill. It finds its bits as long as at most 53 went since the
// last refill, which leaves 64 bits of input in the register; a longer code is looked up after it.
static inline Code decodeCodeAroundRefill(BitInput& in, const HuffmanTable& table)
{
    uint32_t entry = table.lookup[in.bits >> (64 - lookupBits)];
    refill(in);
    if (entry == 0)
        entry = decodeLongSymbol(table, uint32_t(in.bits >> 48));
    Code code{entry, in.bits};
    consumeCode(in, entry);
    return code;
}

static inline uint32_t decode(BitInput& in, const HuffmanTable& table)
{
    return codeSymbol(decodeCode(in, table));
}

static inline uint32_t decodeAroundRefill(BitInput& in, const HuffmanTable& table)
{
    return codeSymbol(decodeCodeAroundRefill(in, table));
}

static inline uint32_t bitPosition(const BitInput& in, const uint8_t* buffer)
{
    return uint32_t(in.next - buffer) * 8 - bitCount(in);
}

// The length and distance of a match symbol (256..268, 270..297) decoded as main, with its extra bits and
// those of the symbols after it; the match goes into the history.
[[gnu::always_inline]] static inline void decodeMatch(const DecoderState& d, BitInput& in, Code main, MatchHistory& h,
                                                     uint32_t& length, uint32_t& distance)
{
    uint32_t s = codeSymbol(main);
    if (s >= firstLongSymbol) {
        uint32_t slot = s - firstLongSymbol;
        Code distanceCode = decodeCode(in, d.distanceTable);
        length = lengthBase[slot] + 3 + codeExtra(main, lengthExtraBits[slot]);
        uint32_t distanceSlot = codeSymbol(distanceCode);
        distance = distanceBase[distanceSlot] + 1 + codeExtra(distanceCode, distanceExtraBits[distanceSlot]);
        length += (distance >= longDistance2) + (distance >= longDistance1);
    } else if (s == repeatLastSymbol) {
        length = h.lastLength;
        distance = h.lastDistance;
    } else if (s < firstShortSymbol) {
        distance = h.recentDistances[(h.recentIndex - (s - repeatLastSymbol)) & 3];
        Code lengthCode = decodeCode(in, d.repeatTable);
        uint32_t slot = codeSymbol(lengthCode);
        length = lengthBase[slot] + 2 + codeExtra(lengthCode, lengthExtraBits[slot]);
        length += (distance >= repeatDistance0) + (distance >= longDistance1) + (distance >= longDistance2);
    } else {
        uint32_t slot = s - firstShortSymbol;
        distance = shortDistanceBase[slot] + 1 + codeExtra(main, shortDistanceExtraBits[slot]);
        length = 2;
    }
    h.recentDistances[h.recentIndex & 3] = distance;
    h.recentIndex += 1;
    h.lastDistance = distance;
    h.lastLength = length;
}

// A run decodes its symbols in passes of up to four symbols of at most 15 bits each, with a refill before
// every third, or three literals, or up to two literals and a match. Each pass starts with the input
// before inputEnd and the window position at or before outputEnd, which the caller sets so that no refill,
// flush or stop is due before any symbol of the pass, and that no write reaches the window's end.
constexpr uint32_t passInputMargin = ((passSymbols - 1) * maxCodeLength + 7) / 8;  // bytes

struct RunResult {
    uint32_t written;  // bytes written into the window
    bool newTables;    // the run ended with the table-change symbol, which the caller must act on
};

// LZ-mode symbols, into the window or, straight, into the destination, which window then is. The history is
// kept in a local meanwhile, since every store into the output could alias the decoder's state.
template <bool straight>
[[gnu::always_inline]] static inline RunResult lzRun(DecoderState& d, BitInput& input, const uint8_t* inputEnd,
                                                     uint8_t* window, uint32_t at, uint32_t outputEnd)
{
    uint32_t start = at;
    BitInput in = input;
    MatchHistory h = d.history;
    bool newTables = false;
    if (in.next < inputEnd)
        refill(in);
    while (in.next < inputEnd && at <= outputEnd) {
        // Since the last refill at most three literals or one match (51 bits) went.
        Code code = decodeCodeAroundRefill(in, d.mainTable);
        if (codeSymbol(code) < 256) {
            window[at++] = uint8_t(codeSymbol(code));
            code = decodeCode(in, d.mainTable);
            if (codeSymbol(code) < 256) {
                window[at++] = uint8_t(codeSymbol(code));
                code = decodeCode(in, d.mainTable);
                if (codeSymbol(code) < 256) {
                    window[at++] = uint8_t(codeSymbol(code));
                    continue;
                }
            }
            // The match's main code took its extra bits with it; the refill is for the codes after it.
            refill(in);
        }
        if (codeSymbol(code) == newTablesSymbol) {
            newTables = true;
            break;
        }
        uint32_t length, distance;
        decodeMatch(d, in, code, h, length, distance);
        if constexpr (straight)
            copyStraight(window, at, length, distance);
        else
            copyMatch(window, at, length, distance);
    }
    d.history = h;
    input = in;
    return {at - start, newTables};
}

// Where the processor has BMI2, the runs are built for it too: its shifts take their count from any
// register and leave the flags alone, and the bit input shifts by a variable count at every symbol. Other
// processors (WebAssembly among them) have only the plain runs.
#if defined(__x86_64__) || defined(__i386__)
#define LZ_RUN_BMI2 gnu::target("bmi2")
#else
#define LZ_RUN_BMI2
#endif
template <bool straight>
[[gnu::noinline, LZ_RUN_BMI2]] static RunResult decodeLzRunBmi2(DecoderState& d, BitInput& input,
                                                                      const uint8_t* inputEnd, uint8_t* window,
                                                                      uint32_t at, uint32_t outputEnd)
{
    return lzRun<straight>(d, input, inputEnd, window, at, outputEnd);
}

template <bool straight>
[[gnu::noinline]] static RunResult decodeLzRunPlain(DecoderState& d, BitInput& input, const uint8_t* inputEnd,
                                                    uint8_t* window, uint32_t at, uint32_t outputEnd)
{
    return lzRun<straight>(d, input, inputEnd, window, at, outputEnd);
}

static bool hasBmi2()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2");
#else
    return false;
#endif
}

bool lzRunsBmi2 = hasBmi2();

template <bool straight>
static RunResult decodeLzRun(DecoderState& d, BitInput& input, const uint8_t* inputEnd, uint8_t* window, uint32_t at,
                             uint32_t outputEnd)
{
    return lzRunsBmi2 ? decodeLzRunBmi2<straight>(d, input, inputEnd, window, at, outputEnd)
                      : decodeLzRunPlain<straight>(d, input, inputEnd, window, at, outputEnd);
}

// GCC's straight-line vectorizer packs the deltas of the multimedia-mode runs into vectors only to move
// them between registers and the stack; the runs measured faster without it.
#if defined(__GNUC__) && !defined(__clang__)
#define AUDIO_RUN_OPTIMIZE [[gnu::optimize("no-tree-slp-vectorize")]]
#else
#define AUDIO_RUN_OPTIMIZE
#endif

// The symbol of the i-th byte of a pass, with a refill around every third (at most three symbols, 45 bits,
// go between refills); false at the table-change symbol, whose byte goes to stop.
template <uint32_t channels, uint32_t i>
[[gnu::always_inline]] static inline bool decodeAudioSymbol(const HuffmanTable* tables, BitInput& in, uint32_t& s,
                                                            uint32_t& stop)
{
    const HuffmanTable& table = tables[i % channels];
    if constexpr (i % 3 == 0)
        s = decodeAroundRefill(in, table);
    else
        s = decode(in, table);
    if (s != audioNewTablesSymbol)
        return true;
    stop = i;
    return false;
}

// Multimedia-mode symbols, one byte each, from channel 0 on, in passes of four bytes (three for three
// channels) with a refill before the first and the fourth. Each channel's predictor is copied into a
// variable of its own, named by a constant, so that it can stay in registers; the terms of its error sums
// stay where they are.
template <uint32_t channels>
[[gnu::noinline]] AUDIO_RUN_OPTIMIZE static RunResult decodeAudioRun(
    const HuffmanTable* tables, BitInput& input, const uint8_t* inputEnd, uint8_t* window, uint32_t at,
    uint32_t outputEnd, AudioState& state, uint32_t& channel)
{
    constexpr uint32_t passBytes = channels == 3 ? 3 : 4;
    // The bytes of a pass are written at constant offsets from out.
    uint8_t *const first = window + at, *out = first, *const outEnd = window + outputEnd;
    BitInput in = input;
    if (in.next < inputEnd)
        refill(in);  // so that the first lookup, made before its refill, finds its bits
    AudioChannelState v0 = state.channels[0], v1 = state.channels[1], v2 = state.channels[2], v3 = state.channels[3];
    int32_t channelDelta = state.channelDelta;
    uint32_t stop = passBytes;  // the byte of the pass that held the table-change symbol
    // The i-th byte of a pass; false at the table-change symbol.
    auto decodeByte = [&](auto i) __attribute__((always_inline)) {
        constexpr uint32_t k = decltype(i)::value % channels;
        uint32_t s;
        if (!decodeAudioSymbol<channels, decltype(i)::value>(tables, in, s, stop))
            return false;
        AudioChannelState& v = k == 0 ? v0 : k == 1 ? v1 : k == 2 ? v2 : v3;
        out[decltype(i)::value] = predictAudioByte(v, state.terms[k], channelDelta, uint8_t(s));
        return true;
    };
    auto pass = [&]<uint32_t... i>(std::integer_sequence<uint32_t, i...>) __attribute__((always_inline)) {
        bool whole = (decodeByte(std::integral_constant<uint32_t, i>{}) && ...);
        out += whole ? sizeof...(i) : stop;
        return whole;
    };
    while (in.next < inputEnd && out <= outEnd && pass(std::make_integer_sequence<uint32_t, passBytes>{})) {
    }
    state.channels[0] = v0;
    state.channels[1] = v1;
    state.channels[2] = v2;
    state.channels[3] = v3;
    state.channelDelta = channelDelta;
    bool newTables = stop < passBytes;
    channel = newTables ? stop % channels : 0;
    input = in;
    return {uint32_t(out - first), newTables};
}

// The weight changes at the end of a period of channels moving in lockstep. Apart from the run, so that
// only the weights, and not the state of each byte, have to be in memory around it.
template <uint32_t channels>
[[gnu::noinline]] static void endLockstepPeriod(AudioState& state, int32_t (&weights)[4][5])
{
    for (uint32_t k = 0; k < channels; ++k)
        changeAudioWeight(weights[k], bestAudioSum(state.terms[k]));
}

// Multimedia-mode symbols as decodeAudioRun decodes them, for channels at the same place of their periods,
// as they always are except after a change of mode or channel count: they move in lockstep, so the place is
// counted once for all of them and the weights change once a period.
template <uint32_t channels>
[[gnu::noinline]] AUDIO_RUN_OPTIMIZE static RunResult decodeLockstepAudioRun(
    const HuffmanTable* tables, BitInput& input, const uint8_t* inputEnd, uint8_t* window, uint32_t at,
    uint32_t outputEnd, AudioState& state, uint32_t& channel)
{
    size_t place = state.channels[0].byteCount % audioAdaptPeriod;  // 64 bits, so that place + 1 folds into addresses
    for (uint32_t k = 1; k < channels; ++k)
        if (state.channels[k].byteCount % audioAdaptPeriod != place)
            return decodeAudioRun<channels>(tables, input, inputEnd, window, at, outputEnd, state, channel);
    // A pass is one round, a byte of each channel: the values of longer passes outnumbered the registers.
    constexpr uint32_t passBytes = channels;
    // The bytes of a pass are written at constant offsets from out.
    uint8_t *const first = window + at, *out = first, *const outEnd = window + outputEnd;
    BitInput in = input;
    if (in.next < inputEnd)
        refill(in);  // so that the first lookup, made before its refill, finds its bits
    int32_t weights[4][5];
    for (uint32_t k = 0; k < channels; ++k)
        std::memcpy(weights[k], state.channels[k].weights, sizeof weights[k]);
    AudioRunChannel r0 = startAudioRun(state.channels[0], state.terms[0], place);
    AudioRunChannel r1 = channels > 1 ? startAudioRun(state.channels[1], state.terms[1], place) : AudioRunChannel{};
    AudioRunChannel r2 = channels > 2 ? startAudioRun(state.channels[2], state.terms[2], place) : AudioRunChannel{};
    AudioRunChannel r3 = channels > 3 ? startAudioRun(state.channels[3], state.terms[3], place) : AudioRunChannel{};
    auto runChannel = [&](auto k) __attribute__((always_inline)) -> AudioRunChannel& {
        return k == 0 ? r0 : k == 1 ? r1 : k == 2 ? r2 : r3;
    };
    int32_t channelDelta = state.channelDelta;
    uint32_t stop = passBytes;  // the byte of the pass that held the table-change symbol
    // The i-th byte of a pass; false at the table-change symbol.
    auto decodeByte = [&](auto i) __attribute__((always_inline)) {
        constexpr uint32_t k = decltype(i)::value % channels;
        uint32_t s;
        if (!decodeAudioSymbol<channels, decltype(i)::value>(tables, in, s, stop))
            return false;
        out[decltype(i)::value] = predictAudioRunByte(runChannel(std::integral_constant<uint32_t, k>{}), weights[k],
                                                      state.terms[k], channelDelta, uint8_t(s), place);
        return true;
    };
    auto pass = [&]<uint32_t... i>(std::integer_sequence<uint32_t, i...>) __attribute__((always_inline)) {
        bool whole = (decodeByte(std::integral_constant<uint32_t, i>{}) && ...);
        out += whole ? sizeof...(i) : stop;
        return whole;
    };
    auto more = [&] { return in.next < inputEnd && out <= outEnd; };

    uint32_t rounds = 0u - uint32_t(place);  // the rounds all channels finish in the run, once the last place is added
    while (more() && pass(std::make_integer_sequence<uint32_t, passBytes>{})) {
        if (++place == audioAdaptPeriod) {
            rounds += audioAdaptPeriod;
            place = 0;
            endLockstepPeriod<channels>(state, weights);
        }
    }
    // A pass cut short by the table-change symbol finished the bytes of the channels before the symbol's.
    uint32_t cutChannels = stop < passBytes ? stop : 0;
    rounds += uint32_t(place);
    auto count = [&](auto k) __attribute__((always_inline)) {
        AudioChannelState& v = state.channels[k];
        v.byteCount += rounds;
        if (k < cutChannels) {
            v.byteCount += 1;
            if (place + 1 == audioAdaptPeriod)
                changeAudioWeight(weights[k], bestAudioSum(state.terms[k]));
        }
        std::memcpy(v.weights, weights[k], sizeof v.weights);
        endAudioRun(runChannel(k), v, state.terms[k], v.byteCount % audioAdaptPeriod);
    };
    count(std::integral_constant<uint32_t, 0>{});
    if constexpr (channels > 1)
        count(std::integral_constant<uint32_t, 1>{});
    if constexpr (channels > 2)
        count(std::integral_constant<uint32_t, 2>{});
    if constexpr (channels > 3)
        count(std::integral_constant<uint32_t, 3>{});
    state.channelDelta = channelDelta;
    bool newTables = stop < passBytes;
    channel = newTables ? stop % channels : 0;
    input = in;
    return {uint32_t(out - first), newTables};
}

// The window position, the count and the predictors are kept in locals, since every store into the window
// could alias the decoder's state. The state is brought up to date around everything that reads it: refills,
// flushes and table descriptions.
//
// Straight, the output goes to the destination itself and the window's positions are the destination's, not
// wrapped. The flushes still fall where they would, since they decide what a refused entry leaves: each
// only counts the bytes since the one before as written. Until the next one, the destination's bytes that
// the output replaces are kept in the window, to be put back if the entry is refused.
template <bool straight>
static void decodeBody(ArchiveReader& reader, DecoderState& d)
{
    uint8_t* const window = straight ? reader.destination : d.window;
    const uint32_t size = reader.fileHeader.unpackedSize;
    const bool fastRuns = d.fastRuns;
    BitInput in{};
    uint32_t limit;  // input bit position at which the loop must refill or stop
    uint32_t at = d.windowPos, flushed = d.flushedPos;
    int32_t remaining = reader.remainingOutput;
    uint32_t channel = d.currentChannel, channels = d.channelCount;
    AudioState predictor = d.audio;

    auto save = [&] {
        uint32_t p = bitPosition(in, d.inputBuffer);
        d.inputPos = p >> 3;
        d.inputBit = p & 7;
        d.windowPos = at;
        d.flushedPos = flushed;
        reader.remainingOutput = remaining;
        d.currentChannel = channel;
        d.audio = predictor;
    };
    auto restore = [&] {
        in.next = d.inputBuffer + d.inputPos;
        in.bits = 0;
        in.count = 0;
        refill(in);
        consume(in, d.inputBit);
        limit = 8 * (d.inputValid < symbolRefillAt + 1 ? d.inputValid : symbolRefillAt + 1);
        at = d.windowPos;
        flushed = d.flushedPos;
        remaining = reader.remainingOutput;
        channel = d.currentChannel;
        channels = d.channelCount;
    };
    // Keeps the destination's bytes up to upTo (or the entry's size, or a window's size past the last flush).
    uint32_t& kept = d.keptEnd;
    auto keep = [&](uint32_t upTo) {
        upTo = uint32_t(std::min({uint64_t(upTo), uint64_t(size), uint64_t(flushed) + windowSize}));
        while (kept < upTo) {
            uint32_t slot = kept & windowMask, n = std::min(upTo - kept, windowSize - slot);
            std::memcpy(d.window + slot, window + kept, n);
            kept += n;
        }
    };
    // False when the description ran past the input.
    auto changeTables = [&] {
        save();
        readTables(reader, d);
        restore();
        return !d.streamDamaged;
    };
    restore();

    while (remaining >= 0) {
        if constexpr (!straight)
            at &= windowMask;
        if (bitPosition(in, d.inputBuffer) >= limit) {
            save();
            if (d.inputPos > symbolRefillAt)
                refillInput(reader, d, false);
            restore();
            if (d.inputPos >= d.inputValid) {
                d.streamDamaged = true;
                break;
            }
        }
        uint32_t gap = (flushed - at) & windowMask;
        if (gap < flushMargin && gap != 0) {
            if constexpr (straight) {
                *reader.sizeResult += at - flushed;
                flushed = at;
            } else {
                save();
                flushWindow(reader, d);
                restore();
            }
            gap = 0;
        }
        // Ahead of the writes, the destination's bytes are kept in pieces of keepAhead; every write of a
        // pass stays below kept.
        if constexpr (straight)
            if (kept < std::min(uint64_t(at) + straightPassReach, uint64_t(size)))
                keep(at + keepAhead);

        // The symbols of a pass start within its first symbol's longest match and the 15 bits of each
        // symbol before them.
        if (fastRuns && (!d.audioMode || channel == 0)) {
            uint32_t room = (gap == 0 ? windowSize : gap) - flushMargin;
            room = std::min(room, uint32_t(remaining));
            uint64_t writable = straight ? kept - std::min(kept, straightPassReach) : windowSize - 1 - longestMatch;
            uint32_t end = uint32_t(std::min(uint64_t(at) + room, writable));
            uint32_t inputLimit = limit / 8;
            if (end >= at + passSymbols - 1 && inputLimit > passInputMargin) {
                const uint8_t* inputEnd = d.inputBuffer + inputLimit - passInputMargin;
                uint32_t outputEnd = end - (passSymbols - 1);
                const HuffmanTable* tables = d.audioTables;
                RunResult run = !d.audioMode ? decodeLzRun<straight>(d, in, inputEnd, window, at, outputEnd)
                              : channels == 1 ? decodeLockstepAudioRun<1>(tables, in, inputEnd, window, at, outputEnd, predictor, channel)
                              : channels == 2 ? decodeLockstepAudioRun<2>(tables, in, inputEnd, window, at, outputEnd, predictor, channel)
                              : channels == 3 ? decodeLockstepAudioRun<3>(tables, in, inputEnd, window, at, outputEnd, predictor, channel)
                                              : decodeLockstepAudioRun<4>(tables, in, inputEnd, window, at, outputEnd, predictor, channel);
                at += run.written;
                remaining -= int32_t(run.written);
                if (run.newTables && !changeTables())
                    break;
                if (run.written > 0 || run.newTables)
                    continue;
            }
        }

        refill(in);
        if (d.audioMode) {
            uint32_t s = decode(in, d.audioTables[channel]);
            if (s == audioNewTablesSymbol) {
                if (!changeTables())
                    break;
                continue;
            }
            window[at++] = predictAudioByte(predictor, channel, uint8_t(s));
            if (++channel == channels)
                channel = 0;
            remaining -= 1;
            continue;
        }

        Code code = decodeCode(in, d.mainTable);
        uint32_t s = codeSymbol(code);
        if (s < 256) {
            window[at++] = uint8_t(s);
            remaining -= 1;
            continue;
        }
        if (s == newTablesSymbol) {
            if (!changeTables())
                break;
            continue;
        }
        uint32_t matchLength, distance;
        decodeMatch(d, in, code, d.history, matchLength, distance);
        remaining -= int32_t(matchLength);
        if constexpr (straight) {
            // Bytes past the entry's size are never read: the loop ends with such a match.
            copyStraightExactly(window, at, matchLength, distance, size);
            at += matchLength;
        } else {
            copyMatch(window, at, matchLength, distance);
        }
    }
    save();
}

// The last flush of an entry decoded straight counts its last bytes; a refused entry gets back the bytes of
// its destination since the flush before, as the window would have left them.
static void finishStraight(ArchiveReader& reader, DecoderState& d)
{
    uint32_t flushed = d.flushedPos, kept = d.keptEnd;
    if (!d.streamDamaged && !d.outputOverrun) {
        *reader.sizeResult += d.windowPos - flushed;
    } else {
        for (uint32_t p = flushed; p < kept;) {
            uint32_t slot = p & windowMask, n = std::min(kept - p, windowSize - slot);
            std::memcpy(reader.destination + p, d.window + slot, n);
            p += n;
        }
    }
    // The window holds kept bytes, from its start on.
    d.windowDirty = kept >= windowSize ? windowSize : std::max(d.windowDirty, kept);
    d.windowPos &= windowMask;
}

void startDecoderChain(DecoderState& d)
{
    d.chainIntact = false;
}

DecodeResult decompressEntry(ArchiveReader& reader, DecoderState& d)
{
    const FileHeader& header = reader.fileHeader;
    bool continues = (header.blockFlags & continuesSolidFlag) != 0;
    // A continuing entry needs the state of the entry before it, in the same walk over a solid archive.
    bool usable = !continues || (d.chainIntact && (reader.mainHeader.blockFlags & solidArchive));
    d.chainIntact = false;
    if (!usable) {
        if (reader.entryFound)
            *reader.sizeResult = 0;
        return DecodeResult::damaged;
    }

    // An entry that starts afresh, in an archive where no entry continues it, needs no window: it decodes
    // straight into its destination.
    bool straight = d.straight && reader.entryFound && !continues && !(reader.mainHeader.blockFlags & solidArchive);
    d.streamDamaged = false;
    d.outputOverrun = false;
    resetDecoder(d, continues, straight);
    d.keptEnd = 0;
    uint32_t startPos = d.windowPos & windowMask;
    refillInput(reader, d, true);
    if (!continues)
        readTables(reader, d);
    // The count stands for the symbol about to be decoded. A size of 2^31 or more reads as a negative
    // count, which decodes nothing; at the lowest count, it stays there rather than wrap round to the highest.
    if (reader.remainingOutput > INT32_MIN)
        reader.remainingOutput -= 1;
    if (!d.streamDamaged)
        straight ? decodeBody<true>(reader, d) : decodeBody<false>(reader, d);
    if (inputOverrun(d))
        d.streamDamaged = true;
    // A well-formed stream ends with the count at exactly -1; below it, the last match ran past the entry,
    // and the final flush would be refused, so it is not made.
    if (reader.remainingOutput < -1)
        d.outputOverrun = true;
    if (straight) {
        finishStraight(reader, d);
    } else {
        uint64_t written = uint64_t(startPos) + header.unpackedSize - 1 - int64_t(reader.remainingOutput);
        if (d.streamDamaged || d.outputOverrun || written >= windowSize)
            d.windowDirty = windowSize;
        else if (written > d.windowDirty)
            d.windowDirty = uint32_t(written);
        if (reader.entryFound && !d.streamDamaged && !d.outputOverrun)
            flushWindow(reader, d);
    }
    d.flushedPos = d.windowPos;
    bool damaged = d.streamDamaged;
    // Tables read past the end only spoil the entries that would continue from them.
    if (!damaged && !d.outputOverrun)
        readTrailingTables(reader, d);
    d.chainIntact = !damaged && !d.outputOverrun && !d.streamDamaged;
    if (damaged) {
        if (reader.entryFound)
            *reader.sizeResult = 0;
        return DecodeResult::damaged;
    }
    return d.outputOverrun ? DecodeResult::overrun : DecodeResult::complete;
}
