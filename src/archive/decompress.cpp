// The version-2.0 decoder: LZ mode over the 1 MiB window and multimedia mode, with tables sent in the
// stream. The input refill points, the window flushes and the length adjustments follow the format exactly,
// so the bytes of a well-formed stream come out as any decoder of the format produces them. On top of
// that, a stream that runs out of input or overruns its entry is refused rather than passed on.
#include "archive/audio_predictor.h"
#include "archive/codec_format.h"
#include "archive/huffman.h"
#include "archive/reader.h"
#include "assets/pack.h"

#include <cstring>

constexpr uint32_t inputBufferSize = 8192;
constexpr uint32_t inputKeep = 32;            // bytes carried over to the front on a later fill
constexpr uint32_t symbolRefillAt = 8162;     // before a symbol of the main loop
constexpr uint32_t tablesRefillAt = 8167;     // at the start of a table description
constexpr uint32_t lengthRefillAt = 8187;     // before each code of a table description
constexpr uint32_t flushMargin = 270;         // more than the longest match

// The refill points keep every read inside the buffer; the padding lets a peek load four whole bytes.
static uint8_t inputBuffer[inputBufferSize + 8];
static uint32_t inputPos, inputBit, inputEnd;
// Bytes of the buffer that hold this entry's data; reading past them means the stream is cut short.
static uint32_t inputValid;

static uint32_t windowPos, flushedPos;

static HuffmanTable mainTable, distanceTable, repeatTable, lengthCodeTable, audioTables[maxChannels];
static uint8_t oldLengths[maxTableSize];

static uint32_t recentDistances[4], recentIndex, lastDistance, lastLength;

static bool audioMode;
static uint32_t channelCount = 1, currentChannel;
static AudioState audio;

// Why the current entry is refused, if it is.
static bool streamDamaged;
// The decoder state that a continuing entry may build on: the image and entry it was left by.
static const uint8_t* chainImage;
static int32_t chainEntry = -1;
static bool chainIntact;

static inline uint32_t peekBits()
{
    const uint8_t* p = inputBuffer + inputPos;
    uint32_t word = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return (word << inputBit) >> 16;
}

static inline void skipBits(uint32_t n)
{
    inputBit += n;
    inputPos += inputBit >> 3;
    inputBit &= 7;
}

static inline uint32_t readExtraBits(uint32_t width)
{
    if (width == 0)
        return 0;
    uint32_t value = peekBits() >> (16 - width);
    skipBits(width);
    return value;
}

static bool inputOverrun()
{
    return uint64_t(inputPos) * 8 + inputBit > uint64_t(inputValid) * 8;
}

static void refillInput(bool first)
{
    if (first) {
        inputEnd = readPacked(inputBuffer, inputBufferSize);
        inputValid = inputEnd;
        inputPos = 0;
        return;
    }
    std::memmove(inputBuffer, inputBuffer + inputBufferSize - inputKeep, inputKeep);
    inputPos &= inputKeep - 1;
    uint32_t count = readPacked(inputBuffer + inputKeep, inputBufferSize - inputKeep);
    if (count > 0) {
        inputEnd = count + inputKeep;
        inputValid = inputEnd;
    } else {
        inputEnd = inputPos;
        inputValid = inputValid > inputBufferSize - inputKeep ? inputValid - (inputBufferSize - inputKeep) : 0;
    }
}

static void readTables()
{
    if (inputPos > tablesRefillAt)
        refillInput(false);
    uint32_t b = peekBits();
    audioMode = (b & tablesAudioBit) != 0;
    if ((b & tablesDeltaBit) == 0)
        std::memset(oldLengths, 0, sizeof oldLengths);
    skipBits(2);

    uint32_t tableSize = lzTableSize;
    if (audioMode) {
        channelCount = ((b >> 12) & 3) + 1;
        if (currentChannel >= channelCount)
            currentChannel = 0;
        skipBits(2);
        tableSize = channelCount * audioSymbolCount;
    }

    uint8_t codeLengths[lengthCodeSymbolCount];
    for (uint8_t& length : codeLengths) {
        length = uint8_t(peekBits() >> 12);
        skipBits(4);
    }
    buildHuffmanTable(codeLengths, lengthCodeTable, lengthCodeSymbolCount);

    // Places past the table size end up 0, for a later, larger description that keeps the old lengths.
    uint8_t lengths[maxTableSize] = {};
    uint32_t i = 0;
    while (i < tableSize) {
        if (inputPos > lengthRefillAt)
            refillInput(false);
        uint32_t codeLength;
        uint32_t c = decodeSymbolFast(lengthCodeTable, peekBits(), codeLength);
        skipBits(codeLength);
        if (c < 16) {
            lengths[i] = uint8_t((c + oldLengths[i]) & 15);
            ++i;
        } else if (c == 16) {
            uint32_t n = (peekBits() >> 14) + 3;
            skipBits(2);
            // With no length before it, a repeat repeats 0.
            uint8_t previous = i > 0 ? lengths[i - 1] : 0;
            for (; n > 0 && i < tableSize; --n)
                lengths[i++] = previous;
        } else {
            uint32_t n;
            if (c == 17) {
                n = (peekBits() >> 13) + 3;
                skipBits(3);
            } else {
                n = (peekBits() >> 9) + 11;
                skipBits(7);
            }
            for (; n > 0 && i < tableSize; --n)
                lengths[i++] = 0;
        }
    }

    if (audioMode) {
        for (uint32_t k = 0; k < channelCount; ++k)
            buildHuffmanTable(lengths + k * audioSymbolCount, audioTables[k], audioSymbolCount);
    } else {
        buildHuffmanTable(lengths, mainTable, mainSymbolCount);
        buildHuffmanTable(lengths + mainSymbolCount, distanceTable, distanceSymbolCount);
        buildHuffmanTable(lengths + mainSymbolCount + distanceSymbolCount, repeatTable, repeatSymbolCount);
    }
    std::memcpy(oldLengths, lengths, sizeof oldLengths);
    if (inputOverrun())
        streamDamaged = true;
}

static void readTrailingTables()
{
    if (inputPos + 5 > inputEnd)
        return;
    uint32_t length;
    const HuffmanTable& table = audioMode ? audioTables[currentChannel] : mainTable;
    uint32_t s = decodeSymbolFast(table, peekBits(), length);
    skipBits(length);
    if (s == (audioMode ? uint32_t(audioNewTablesSymbol) : uint32_t(newTablesSymbol)))
        readTables();
}

static void flushWindow(const uint8_t* window)
{
    if (!entryFound) {
        flushedPos = windowPos;
        return;
    }
    uint32_t first, second;
    if (windowPos < flushedPos) {
        first = windowSize - flushedPos;
        second = windowPos;
    } else {
        first = windowPos - flushedPos;
        second = 0;
    }
    // The whole piece is refused when it would carry the entry past its size.
    if (uint64_t(*sizeResult) + first + second > fileHeader.unpackedSize) {
        remainingOutput = -1;
        streamDamaged = true;
    } else {
        std::memcpy(destination + *sizeResult, window + flushedPos, first);
        std::memcpy(destination + *sizeResult + first, window, second);
        *sizeResult += first + second;
    }
    flushedPos = windowPos;
}

static void resetDecoder(uint8_t* window, bool continues)
{
    inputPos = 0;
    inputBit = 0;
    if (continues)
        return;
    currentChannel = 0;
    audio = AudioState{};
    std::memset(recentDistances, 0, sizeof recentDistances);
    recentIndex = 0;
    lastLength = 0;
    lastDistance = 0;
    std::memset(window, 0, windowSize);
    std::memset(oldLengths, 0, sizeof oldLengths);
    flushedPos = 0;
    windowPos = 0;
}

// Copies length bytes from distance back, byte by byte as the format defines it, so a distance shorter than
// the length repeats the bytes just written; whole blocks where the ranges allow.
static inline void copyMatch(uint8_t* window, uint32_t& position, uint32_t length, uint32_t distance)
{
    uint32_t source = (position - distance) & windowMask;
    if (position + length <= windowSize && source + length <= windowSize) {
        uint8_t* to = window + position;
        const uint8_t* from = window + source;
        if (source >= position || position - source >= length) {
            std::memmove(to, from, length);
        } else if (distance == 1) {
            std::memset(to, *from, length);
        } else {
            // Each block reads only bytes already written: at most distance bytes behind the writing.
            for (uint32_t done = 0; done < length;) {
                uint32_t n = length - done < distance ? length - done : distance;
                std::memcpy(to + done, from + done, n);
                done += n;
            }
        }
        position = (position + length) & windowMask;
        return;
    }
    for (; length > 0; --length) {
        window[position] = window[(position - distance) & windowMask];
        position = (position + 1) & windowMask;
    }
}

static void decodeBody(uint8_t* window)
{
    while (remainingOutput >= 0) {
        windowPos &= windowMask;
        if (inputPos > symbolRefillAt)
            refillInput(false);
        if (inputPos >= inputValid) {
            streamDamaged = true;
            return;
        }
        uint32_t gap = (flushedPos - windowPos) & windowMask;
        if (gap < flushMargin && gap != 0)
            flushWindow(window);

        uint32_t length;
        if (audioMode) {
            uint32_t s = decodeSymbolFast(audioTables[currentChannel], peekBits(), length);
            skipBits(length);
            if (s == audioNewTablesSymbol) {
                readTables();
                if (streamDamaged)
                    return;
                continue;
            }
            window[windowPos++] = predictAudioByte(audio, currentChannel, uint8_t(s));
            if (++currentChannel == channelCount)
                currentChannel = 0;
            remainingOutput -= 1;
            continue;
        }

        uint32_t s = decodeSymbolFast(mainTable, peekBits(), length);
        skipBits(length);
        if (s < 256) {
            window[windowPos++] = uint8_t(s);
            remainingOutput -= 1;
            continue;
        }
        uint32_t matchLength, distance;
        if (s >= firstLongSymbol) {
            uint32_t slot = s - firstLongSymbol;
            matchLength = lengthBase[slot] + 3 + readExtraBits(lengthExtraBits[slot]);
            uint32_t d = decodeSymbolFast(distanceTable, peekBits(), length);
            skipBits(length);
            distance = distanceBase[d] + 1 + readExtraBits(distanceExtraBits[d]);
            matchLength += (distance >= longDistance2) + (distance >= longDistance1);
        } else if (s == newTablesSymbol) {
            readTables();
            if (streamDamaged)
                return;
            continue;
        } else if (s == repeatLastSymbol) {
            matchLength = lastLength;
            distance = lastDistance;
        } else if (s < firstShortSymbol) {
            distance = recentDistances[(recentIndex - (s - repeatLastSymbol)) & 3];
            uint32_t slot = decodeSymbolFast(repeatTable, peekBits(), length);
            skipBits(length);
            matchLength = lengthBase[slot] + 2 + readExtraBits(lengthExtraBits[slot]);
            matchLength += (distance >= repeatDistance0) + (distance >= longDistance1) + (distance >= longDistance2);
        } else {
            uint32_t slot = s - firstShortSymbol;
            distance = shortDistanceBase[slot] + 1 + readExtraBits(shortDistanceExtraBits[slot]);
            matchLength = 2;
        }
        recentDistances[recentIndex & 3] = distance;
        recentIndex += 1;
        lastDistance = distance;
        lastLength = matchLength;
        remainingOutput -= int32_t(matchLength);
        copyMatch(window, windowPos, matchLength, distance);
    }
}

// A continuing entry needs the state of the entry before it in the same walk over the same solid archive.
static bool stateContinues(int32_t entryStart)
{
    return chainIntact && chainImage == packImage && entryStart > chainEntry && (mainHeader.blockFlags & 0x0008);
}

bool decompressEntry(uint8_t* window)
{
    int32_t entryStart = readPosition;
    bool continues = (fileHeader.blockFlags & 0x0010) != 0;
    bool usable = !continues || stateContinues(entryStart);
    chainImage = packImage;
    chainEntry = entryStart;
    chainIntact = false;
    if (!usable) {
        if (entryFound)
            *sizeResult = 0;
        return false;
    }

    streamDamaged = false;
    resetDecoder(window, continues);
    refillInput(true);
    if (!continues)
        readTables();
    remainingOutput -= 1;
    if (!streamDamaged)
        decodeBody(window);
    // A well-formed stream ends with the count at exactly -1; below it, the last match ran past the entry.
    if (remainingOutput < -1 || inputOverrun())
        streamDamaged = true;
    bool damaged = streamDamaged;
    if (entryFound)
        flushWindow(window);
    flushedPos = windowPos;
    damaged = damaged || streamDamaged;
    // Tables read past the end only spoil the entries that would continue from them.
    if (!damaged)
        readTrailingTables();
    chainIntact = !damaged && !streamDamaged;
    if (damaged && entryFound)
        *sizeResult = 0;
    return !damaged;
}
