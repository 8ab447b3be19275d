// The version-2.0 decoder on streams assembled bit by bit: every symbol kind, table changes, multimedia
// mode, solid streams, and damaged or hostile streams, which must be refused or decoded within bounds.
#include "archive/archive.h"
#include "archive/audio_predictor.h"
#include "archive/codec_format.h"
#include "archive/huffman.h"
#include "bit_streams.h"
#include "pack_file.h"
#include "test_shell.h"
#include "writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One decoder for all extractions, as the demo has: what one entry leaves in it must not reach the next.
OwnDecoder decoder;

// The "plain" tables of these streams: every code of the length code is 5 bits long, so a description
// sends each value as itself; the main table's codes are 9 bits, the distance table's 6 and the repeat
// table's 5, so every symbol is written as its own number.
constexpr uint32_t mainBits = 9, distanceBits = 6, repeatBits = 5;

void describeLz(Bits& b, bool delta, uint32_t mainValue, uint32_t distanceValue, uint32_t repeatValue)
{
    b.put(delta ? 1 : 0, 2);
    putLengthCode(b);
    for (int i = 0; i < lzTableSize; ++i)
        b.put(i < mainSymbolCount ? mainValue : i < mainSymbolCount + distanceSymbolCount ? distanceValue : repeatValue, 5);
}

void describePlain(Bits& b)
{
    describeLz(b, false, mainBits, distanceBits, repeatBits);
}

void describeAudio(Bits& b, uint32_t channels)
{
    b.put(2, 2);
    b.put(channels - 1, 2);
    putLengthCode(b);
    for (uint32_t i = 0; i < channels * audioSymbolCount; ++i)
        b.put(9, 5);
}

template <size_t N, typename T>
uint32_t slotOf(const T (&bases)[N], uint32_t value)
{
    uint32_t slot = 0;
    while (slot + 1 < N && bases[slot + 1] <= value)
        ++slot;
    return slot;
}

void literal(Bits& b, uint32_t symbol, uint32_t bits = mainBits)
{
    b.put(symbol, bits);
}

// A long match whose length code says codedLength (3..258); the decoder adds its distance steps.
void longMatch(Bits& b, uint32_t codedLength, uint32_t distance, uint32_t symbolBits = mainBits)
{
    uint32_t slot = slotOf(lengthBase, codedLength - 3);
    b.put(firstLongSymbol + slot, symbolBits);
    b.put(codedLength - 3 - lengthBase[slot], lengthExtraBits[slot]);
    uint32_t d = slotOf(distanceBase, distance - 1);
    b.put(d, distanceBits);
    b.put(distance - 1 - distanceBase[d], distanceExtraBits[d]);
}

// A match at the k-th latest distance (1..4) whose length code says codedLength (2..257).
void repeatMatch(Bits& b, uint32_t k, uint32_t codedLength)
{
    b.put(firstRepeatSymbol + k - 1, mainBits);
    uint32_t slot = slotOf(lengthBase, codedLength - 2);
    b.put(slot, repeatBits);
    b.put(codedLength - 2 - lengthBase[slot], lengthExtraBits[slot]);
}

void shortMatch(Bits& b, uint32_t distance)
{
    uint32_t slot = slotOf(shortDistanceBase, distance - 1);
    b.put(firstShortSymbol + slot, mainBits);
    b.put(distance - 1 - shortDistanceBase[slot], shortDistanceExtraBits[slot]);
}

struct RawEntry {
    std::string name;
    Bytes packed;
    uint32_t unpackedSize;
    uint16_t flags = 0;    // 0x0010: continues the solid stream
    uint8_t method = 0x35;
};

// The entries' packed data as they stand, behind the pack writer's headers.
Bytes archiveOf(const std::vector<RawEntry>& entries, bool solid = false)
{
    std::vector<PackEntry> headers;
    std::vector<EncodedEntry> packed;
    for (const RawEntry& e : entries) {
        headers.push_back({e.name, Bytes(e.unpackedSize)});
        packed.push_back({e.packed, e.method != '0', (e.flags & 0x0010) != 0});
    }
    return writePackedArchive(headers, packed, solid);
}

struct Extraction {
    Bytes bytes;
    std::vector<std::string> messages;
};

Extraction extract(Bytes& image, const char* name, uint32_t capacity = 1u << 22)
{
    resetTestShell();
    Bytes destination(capacity);
    uint32_t size = extractEntry(asArchive(image), *decoder.state, name, destination.data(), capacity);
    destination.resize(size);
    return {destination, testShell.messages};
}

Extraction extractOne(const Bits& stream, uint32_t unpackedSize)
{
    Bytes image = archiveOf({{"E", stream.bytes, unpackedSize}});
    return extract(image, "E");
}

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

struct StreamCase {
    const char* what;
    std::function<void(Bits&)> symbols;  // after the plain tables
    Bytes expected;
};

std::vector<StreamCase> streamCases()
{
    Bytes repeated(11, 'x');
    return {
        {"literals", [](Bits& b) { literal(b, 'A'), literal(b, 'B'); }, bytesOf("AB")},
        {"distance 1, length 10 repeats the last byte",
         [](Bits& b) { literal(b, 'x'), longMatch(b, 10, 1); }, repeated},
        {"a long match below distance 0x2000 keeps its length",
         [](Bits& b) { longMatch(b, 3, 0x1FFF), literal(b, 'E'); }, bytesOf(std::string(3, '\0') + "E")},
        {"from distance 0x2000 a long match is one longer",
         [](Bits& b) { longMatch(b, 3, 0x2000), literal(b, 'E'); }, bytesOf(std::string(4, '\0') + "E")},
        {"from distance 0x40000 two longer",
         [](Bits& b) { longMatch(b, 3, 0x40000), literal(b, 'E'); }, bytesOf(std::string(5, '\0') + "E")},
        {"a repeated distance of 256 keeps the length",
         [](Bits& b) { longMatch(b, 3, 256), repeatMatch(b, 1, 2), literal(b, 'E'); },
         bytesOf(std::string(5, '\0') + "E")},
        {"a repeated distance of 257 is one longer",
         [](Bits& b) { longMatch(b, 3, 257), repeatMatch(b, 1, 2), literal(b, 'E'); },
         bytesOf(std::string(6, '\0') + "E")},
        {"a repeated distance of 0x40000 three longer",
         [](Bits& b) { longMatch(b, 3, 0x40000), repeatMatch(b, 1, 2), literal(b, 'E'); },
         bytesOf(std::string(5 + 5, '\0') + "E")},
        {"short matches",
         [](Bits& b) {
             for (char c : std::string("abcdefgh"))
                 literal(b, uint8_t(c));
             shortMatch(b, 4), shortMatch(b, 8);
         },
         bytesOf("abcdefghefcd")},
        {"the second latest distance",
         [](Bits& b) {
             for (char c : std::string("abcdef"))
                 literal(b, uint8_t(c));
             shortMatch(b, 6), shortMatch(b, 2), repeatMatch(b, 2, 3);
         },
         bytesOf("abcdefababefa")},
        {"symbol 256 repeats the last match",
         [](Bits& b) { literal(b, 'a'), literal(b, 'b'), shortMatch(b, 2), literal(b, 'c'), literal(b, 256); },
         bytesOf("ababcbc")},
        {"symbol 256 first writes nothing", [](Bits& b) { literal(b, 256), literal(b, 'A'); }, bytesOf("A")},
        {"symbol 256 first leaves distance 0, which copies the window onto itself",
         [](Bits& b) { literal(b, 256), repeatMatch(b, 1, 2), literal(b, 'A'); }, bytesOf(std::string(2, '\0') + "A")},
        {"new tables keeping the old lengths (all differences 0)",
         [](Bits& b) {
             literal(b, 'a');
             b.put(newTablesSymbol, mainBits);
             describeLz(b, true, 0, 0, 0);
             literal(b, 'b');
         },
         bytesOf("ab")},
        {"new tables adding to the old lengths",
         [](Bits& b) {
             literal(b, 'a');
             b.put(newTablesSymbol, mainBits);
             describeLz(b, true, 1, 0, 0);
             literal(b, 'b', mainBits + 1);
         },
         bytesOf("ab")},
        {"a description without bit 0x4000 after one with it ignores the old lengths",
         [](Bits& b) {
             b.put(newTablesSymbol, mainBits);
             describeLz(b, true, 1, 0, 0);
             literal(b, 'a', mainBits + 1);
             b.put(newTablesSymbol, mainBits + 1);
             describeLz(b, false, mainBits, distanceBits, repeatBits);
             literal(b, 'b');
         },
         bytesOf("ab")},
    };
}

TEST(Decompress, HandBuiltStreams)
{
    for (const StreamCase& c : streamCases()) {
        Bits b;
        describePlain(b);
        c.symbols(b);
        Extraction got = extractOne(b, uint32_t(c.expected.size()));
        EXPECT_EQ(got.bytes, c.expected) << c.what;
        EXPECT_TRUE(got.messages.empty()) << c.what;
    }
}

TEST(Decompress, EmptyEntryReadsItsTablesAndYieldsNothing)
{
    Bits b;
    describePlain(b);
    Extraction got = extractOne(b, 0);
    EXPECT_TRUE(got.bytes.empty());
    EXPECT_TRUE(got.messages.empty());
}

// Output of 2^20 + 1,000 bytes: the window is flushed whenever it comes within 270 bytes of its unflushed
// part, and matches whose source or target cross position 2^20 - 1 wrap around to 0.
TEST(Decompress, EntryLargerThanTheWindowComesOutWholeAndInOrder)
{
    const std::string pattern = "0123456789";
    const uint32_t size = windowSize + 1000;
    Bits b;
    describePlain(b);
    for (char c : pattern)
        literal(b, uint8_t(c));
    uint32_t produced = uint32_t(pattern.size());
    // Lengths that do not divide the window, so that matches straddle its end; distance 10 adds no steps.
    for (uint32_t length = 251; size - produced > 300; produced += length, length = length == 251 ? 257 : 251)
        longMatch(b, length, 10);
    for (; produced < size; ++produced)
        literal(b, uint8_t(pattern[produced % pattern.size()]));
    Bytes expected(size);
    for (uint32_t i = 0; i < size; ++i)
        expected[i] = uint8_t(pattern[i % pattern.size()]);
    Extraction got = extractOne(b, size);
    ASSERT_EQ(got.bytes.size(), size);
    EXPECT_TRUE(got.bytes == expected);
}

// Once the window has wrapped, a distance near its whole size reads from ahead of the position what the
// window held a window ago: short and long matches, from just past their own end, from far ahead, and
// from so near that source and target overlap, each against the byte-by-byte definition.
TEST(Decompress, MatchesReadingAheadAfterTheWindowWrapsCopyWhatWasThere)
{
    std::mt19937 random(11);
    Bits b;
    describePlain(b);
    Bytes expected;
    for (uint32_t i = 0; i < windowSize + 5000; ++i) {
        expected.push_back(uint8_t(random()));
        literal(b, expected.back());
    }
    struct Match {
        uint32_t codedLength, distance;
    };
    // Distances from longDistance2 on add 2 to the coded length.
    const Match matches[] = {{3, windowSize - 5},   {3, windowSize - 4}, {4, windowSize - 9},     {5, windowSize - 7},
                             {5, windowSize - 4000}, {6, windowSize - 8}, {100, windowSize - 200}, {100, windowSize - 50},
                             {3, windowSize},       {10, windowSize - 3}, {200, windowSize - 300000}};
    for (const Match& m : matches) {
        longMatch(b, m.codedLength, m.distance);
        for (uint32_t i = 0; i < m.codedLength + 2; ++i)
            expected.push_back(expected[expected.size() - m.distance]);
    }
    Extraction got = extractOne(b, uint32_t(expected.size()));
    ASSERT_EQ(got.bytes.size(), expected.size());
    EXPECT_TRUE(got.bytes == expected);
}

// Every entry that does not continue a stream starts on a cleared window, whatever the one before wrote.
TEST(Decompress, EntryStartsOnAClearedWindow)
{
    Bits filler;
    describePlain(filler);
    literal(filler, 'f');
    for (int i = 0; i < 200; ++i)
        longMatch(filler, 258, 1);
    Bits reader;
    describePlain(reader);
    literal(reader, 'r');
    longMatch(reader, 3, 5000);  // reaches back before the entry's first byte
    Bytes image = archiveOf({{"F", filler.bytes, 1 + 200 * 258}, {"R", reader.bytes, 4}});
    ASSERT_EQ(extract(image, "F").bytes.size(), 1u + 200 * 258);
    EXPECT_EQ(extract(image, "R").bytes, Bytes({'r', 0, 0, 0}));
}

TEST(Decompress, MultimediaChannelsAlternateFromChannelZero)
{
    struct Case {
        uint32_t channels;
        Bytes expected;
    } cases[] = {
        // One predictor: after 5 the delta -7 lands on the prediction 5, and the zeros keep 12.
        {1, {5, 12, 12, 12}},
        // Two predictors, each repeating its own first byte.
        {2, {5, 7, 5, 7}},
    };
    for (const Case& c : cases) {
        Bits b;
        describeAudio(b, c.channels);
        for (uint32_t s : {0xFBu, 0xF9u, 0u, 0u})
            b.put(s, 9);
        Extraction got = extractOne(b, 4);
        EXPECT_EQ(got.bytes, c.expected) << c.channels << " channels";
    }
}

TEST(Decompress, SwitchesFromMultimediaToLzModeWithinAnEntry)
{
    Bits b;
    describeAudio(b, 1);
    b.put(0xFB, 9);
    b.put(audioNewTablesSymbol, 9);
    describePlain(b);
    literal(b, 'L');
    longMatch(b, 3, 1);
    EXPECT_EQ(extractOne(b, 5).bytes, Bytes({5, 'L', 'L', 'L', 'L'}));
}

// A solid stream: the first entry ends with the tables the second starts with, where at least five bytes
// are left to read them from; with fewer, the second entry keeps the first one's tables.
TEST(Decompress, SolidEntryStartsWithTheTablesTheEntryBeforeItSentAtItsEnd)
{
    Bits first;
    describePlain(first);
    literal(first, 'a');
    first.put(newTablesSymbol, mainBits);
    describeLz(first, false, 10, distanceBits, repeatBits);
    Bits second;
    literal(second, 'b', 10);
    longMatch(second, 3, 2, 10);  // reaches back into the first entry's byte
    Bytes image = archiveOf({{"A", first.bytes, 1}, {"B", second.bytes, 4, 0x0010}}, true);
    EXPECT_EQ(extract(image, "B").bytes, bytesOf("baba"));

    Bits plain;
    describePlain(plain);
    literal(plain, 'a');
    Bits continued;
    literal(continued, 'b');
    literal(continued, 'c');
    Bytes kept = archiveOf({{"A", plain.bytes, 1}, {"B", continued.bytes, 2, 0x0010}}, true);
    EXPECT_EQ(extract(kept, "B").bytes, bytesOf("bc"));
}

void expectRefused(const Extraction& got, const char* what)
{
    EXPECT_TRUE(got.bytes.empty()) << what;
    ASSERT_EQ(got.messages.size(), 1u) << what;
    EXPECT_NE(got.messages[0].find("'E'"), std::string::npos) << what << ": " << got.messages[0];
    EXPECT_NE(got.messages[0].find("damaged"), std::string::npos) << what << ": " << got.messages[0];
}

// A stream that decodes to more than its entry's size loses the whole final piece of output, not just the
// bytes past the size; the pieces flushed before it stay, and the entry is reported as damaged.
TEST(Decompress, StreamRunningPastTheEntrySizeLosesItsFinalPiece)
{
    Bits b;
    describePlain(b);
    literal(b, 'x');
    longMatch(b, 10, 1);
    Extraction small = extractOne(b, 5);
    EXPECT_TRUE(small.bytes.empty()) << "the only piece crosses the size";
    ASSERT_EQ(small.messages.size(), 1u);
    EXPECT_NE(small.messages[0].find("'E' is damaged"), std::string::npos) << small.messages[0];
    EXPECT_NE(small.messages[0].find("only the first 0 are extracted"), std::string::npos) << small.messages[0];

    Bits big;
    describePlain(big);
    literal(big, 'x');
    for (uint32_t produced = 1; produced < windowSize + 300; produced += 258)
        longMatch(big, 258, 1);
    Extraction cut = extractOne(big, windowSize + 300);
    // The window is flushed once its unflushed part comes within 270 bytes of the write position; that
    // first piece is kept, the rest is lost.
    ASSERT_GT(cut.bytes.size(), windowSize - 300u);
    ASSERT_LT(cut.bytes.size(), uint64_t(windowSize));
    EXPECT_EQ(cut.bytes, Bytes(cut.bytes.size(), 'x'));
    ASSERT_EQ(cut.messages.size(), 1u);
    EXPECT_NE(cut.messages[0].find("only the first " + std::to_string(cut.bytes.size())), std::string::npos)
        << cut.messages[0];
}

TEST(Decompress, StreamCutShortIsRefused)
{
    Bits b;
    describePlain(b);
    for (int i = 0; i < 100; ++i)
        literal(b, 'a');
    b.bytes.resize(b.bytes.size() - 20);
    expectRefused(extractOne(b, 100), "cut in the symbols");

    Bits tables;
    describePlain(tables);
    tables.bytes.resize(30);
    expectRefused(extractOne(tables, 1), "cut in the table description");
}

TEST(Decompress, ContinuingEntryWithoutTheStreamBeforeItIsRefused)
{
    Bits plain;
    describePlain(plain);
    literal(plain, 'a');
    Bits continued;
    literal(continued, 'b');

    Bytes first = archiveOf({{"E", continued.bytes, 1, 0x0010}}, true);
    expectRefused(extract(first, "E"), "first entry of a solid archive");

    Bytes notSolid = archiveOf({{"A", plain.bytes, 1}, {"E", continued.bytes, 1, 0x0010}}, false);
    extract(notSolid, "A");
    expectRefused(extract(notSolid, "E"), "in an archive without the solid flag");

    Bits cut = plain;
    cut.bytes.resize(20);
    Bytes broken = archiveOf({{"A", cut.bytes, 1}, {"B", continued.bytes, 1, 0x0010},
                              {"E", continued.bytes, 1, 0x0010}}, true);
    expectRefused(extract(broken, "E"), "after a damaged entry");

    // The state an earlier extraction left is not there to continue, even in the same memory.
    Bytes reused = archiveOf({{"A", plain.bytes, 1}, {"E", continued.bytes, 1, 0x0010}}, true);
    extract(reused, "E");
    Bytes later = archiveOf({{"PADDING", plain.bytes, 1, 0, '0'}, {"E", continued.bytes, 1, 0x0010}}, true);
    ASSERT_LE(later.size(), reused.capacity());
    reused.assign(later.begin(), later.end());
    expectRefused(extract(reused, "E"), "in memory where another walk left its state");

    // A stored entry in between takes no part in the stream.
    Bytes stored = archiveOf({{"A", plain.bytes, 1}, {"S", bytesOf("s"), 1, 0, '0'},
                              {"E", continued.bytes, 1, 0x0010}}, true);
    EXPECT_EQ(extract(stored, "E").bytes, bytesOf("b"));
}

// The count of bytes still to come is signed: an entry claiming 2^31 bytes or more decodes nothing, and the
// solid entry after it has no stream to continue.
TEST(Decompress, EntryClaimingTwoGigabytesOrMoreDecodesNothing)
{
    Bits plain;
    describePlain(plain);
    literal(plain, 'a');
    Bits continued;
    literal(continued, 'b');
    constexpr size_t unpackedSizeAt = 7 + 13 + 11;  // marker, main header, then the first file header's field
    for (uint32_t claimed : {0x80000000u, 0x80000001u, 0xFFFFFFFFu}) {
        Bytes image = archiveOf({{"A", plain.bytes, 1}, {"E", continued.bytes, 1, 0x0010}}, true);
        for (size_t i = 0; i < 4; ++i)
            image[unpackedSizeAt + i] = uint8_t(claimed >> (8 * i));
        expectRefused(extract(image, "E"), ("after an entry claiming " + std::to_string(claimed)).c_str());
    }
}

// Table descriptions that no encoder writes still build tables the decoder reads within bounds.
TEST(Decompress, OddTableDescriptionsDecodeWithinBounds)
{
    struct Case {
        const char* what;
        std::function<void(Bits&)> describe;
        Bytes expected;
    } cases[] = {
        {"a run code 16 first repeats length 0",
         [](Bits& b) {
             b.put(0, 2);
             putLengthCode(b);
             b.put(16, 5), b.put(0, 2);  // places 0..2 get length 0
             for (int i = 3; i < lzTableSize; ++i)
                 b.put(i < mainSymbolCount ? mainBits : i < mainSymbolCount + distanceSymbolCount ? distanceBits : repeatBits, 5);
             b.put('A', mainBits);  // 'A' is still coded as its number among the 9-bit codes, now less 3
         },
         bytesOf("D")},
        {"a zero run past the table's end stops at it",
         [](Bits& b) {
             b.put(0, 2);
             putLengthCode(b);
             b.put(1, 5);  // symbol 0 alone, 1 bit
             for (int i = 1; i < lzTableSize;) {
                 b.put(18, 5), b.put(127, 7);
                 i += 138;
             }
             b.put(0, 1);
         },
         Bytes{0}},
        {"a code past the table's symbols decodes as its first symbol",
         [](Bits& b) {
             b.put(0, 2);
             putLengthCode(b);
             for (int i = 0; i < lzTableSize; ++i)
                 b.put(i == 'A' ? 1 : i == 'B' ? 2 : 0, 5);
             b.put(0b10, 2);      // 'B'
             b.put(0x7FFF, 15);   // in the unused quarter: 15 bits, then symbols[0]
         },
         bytesOf("BA")},
        {"lengths that overfill the code space",
         [](Bits& b) {
             b.put(0, 2);
             putLengthCode(b);
             for (int i = 0; i < lzTableSize; ++i)
                 b.put(1, 5);
             b.put(0, 1), b.put(1, 1);
         },
         Bytes{0, 1}},
    };
    for (const Case& c : cases) {
        Bits b;
        c.describe(b);
        b.put(0, 16);
        Extraction got = extractOne(b, uint32_t(c.expected.size()));
        EXPECT_EQ(got.bytes, c.expected) << c.what;
    }
}

// Random streams after valid and random table descriptions: whatever they decode to stays within the
// entry, and an entry is either extracted at its size or refused.
TEST(Decompress, RandomStreamsStayWithinTheirEntry)
{
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        Bits b;
        if (round % 2 == 0)
            describePlain(b);
        size_t length = 16 + random() % 3000;
        while (b.bytes.size() < length)
            b.put(random() & 0xFF, 8);
        uint32_t unpackedSize = random() % 5000;
        Bytes image = archiveOf({{"E", b.bytes, unpackedSize}});
        Extraction got = extract(image, "E", unpackedSize);
        EXPECT_TRUE(got.bytes.size() == unpackedSize || got.bytes.empty()) << "round " << round;
    }
}

TEST(HuffmanTable, LookupAgreesWithBisectionOnEveryInput)
{
    std::mt19937 random(3);
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    std::vector<uint8_t> deflateLike(mainSymbolCount);
    for (int i = 0; i < mainSymbolCount; ++i)
        deflateLike[i] = uint8_t(i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8);
    cases.push_back({"complete", deflateLike});
    std::vector<uint8_t> skewed(mainSymbolCount, 0);
    for (int i = 0; i < 15; ++i)
        skewed[i * 7] = uint8_t(i + 1);
    skewed[200] = 15;
    cases.push_back({"lengths 1 to 15", skewed});
    cases.push_back({"overfull", std::vector<uint8_t>(mainSymbolCount, 1)});
    std::vector<uint8_t> single(mainSymbolCount, 0);
    single[42] = 3;
    cases.push_back({"one symbol", single});
    cases.push_back({"empty", std::vector<uint8_t>(mainSymbolCount, 0)});
    for (int k = 0; k < 5; ++k) {
        std::vector<uint8_t> noise(mainSymbolCount);
        for (uint8_t& l : noise)
            l = uint8_t(random() % 16);
        cases.push_back({"random", noise});
    }
    for (const auto& [what, lengths] : cases) {
        HuffmanTable table;
        buildHuffmanTable(lengths.data(), table, mainSymbolCount);
        int mismatches = 0;
        for (uint32_t bits = 0; bits < 0x10000; ++bits) {
            uint32_t slowLength;
            uint32_t slow = decodeSymbol(table, bits, slowLength);
            uint32_t entry = decodeSymbolFast(table, bits);
            uint32_t fast = entrySymbol(entry), fastLength = entryLength(entry);
            mismatches += slow != fast || slowLength != fastLength;
        }
        EXPECT_EQ(mismatches, 0) << what;
    }
}

// The predictor as the format describes it, step by step with the eleven sums kept per byte, against the
// one the decoder runs, which sums them every 32 bytes.
struct DirectChannel {
    int32_t weights[5] = {}, deltas[4] = {}, lastDelta = 0;
    uint32_t errorSums[11] = {}, byteCount = 0;
    int32_t lastByte = 0;
};

uint8_t directPredict(DirectChannel& v, int32_t& channelDelta, uint8_t s)
{
    v.byteCount += 1;
    v.deltas[3] = v.deltas[2];
    v.deltas[2] = v.deltas[1];
    v.deltas[1] = v.lastDelta - v.deltas[0];
    v.deltas[0] = v.lastDelta;
    int32_t p = 8 * v.lastByte + v.weights[0] * v.deltas[0] + v.weights[1] * v.deltas[1] + v.weights[2] * v.deltas[2] +
                v.weights[3] * v.deltas[3] + v.weights[4] * channelDelta;
    uint8_t out = uint8_t(((p >> 3) & 0xFF) - s);
    int32_t d = int32_t(int8_t(s)) * 8;
    int32_t t[5] = {v.deltas[0], v.deltas[1], v.deltas[2], v.deltas[3], channelDelta};
    v.errorSums[0] += uint32_t(std::abs(d));
    for (int k = 0; k < 5; ++k) {
        v.errorSums[1 + 2 * k] += uint32_t(std::abs(d - t[k]));
        v.errorSums[2 + 2 * k] += uint32_t(std::abs(d + t[k]));
    }
    v.lastDelta = int8_t(uint8_t(out - v.lastByte));
    channelDelta = v.lastDelta;
    v.lastByte = out;
    if (v.byteCount % 32 == 0) {
        int best = 0;
        for (int k = 1; k < 11; ++k)
            if (v.errorSums[k] < v.errorSums[best])
                best = k;
        std::memset(v.errorSums, 0, sizeof v.errorSums);
        int32_t* w = best > 0 ? &v.weights[(best - 1) / 2] : nullptr;
        if (w && best % 2 == 1 && *w >= -16)
            *w -= 1;
        if (w && best % 2 == 0 && *w < 16)
            *w += 1;
    }
    return out;
}

// With the error sums in 16-byte vectors, and in 32-byte ones where the processor has AVX2.
TEST(AudioPredictor, AgreesWithTheFormatsStepByStepDefinition)
{
    const bool hasWide = audioWideSums;
    for (bool wide : {false, true}) {
        if (wide && !hasWide)
            continue;
        audioWideSums = wide;
        SCOPED_TRACE(wide ? "32-byte vectors" : "16-byte vectors");
        std::mt19937 random(5);
        for (uint32_t channels = 1; channels <= 4; ++channels) {
            AudioState state{};
            DirectChannel direct[4];
            int32_t directChannelDelta = 0;
            int mismatches = 0;
            int32_t weightsBefore[4][5] = {};
            for (uint32_t i = 0; i < 200000; ++i) {
                uint32_t channel = i % channels;
                // Small deltas mostly, with bursts of large ones, so that every weight is pushed both ways.
                uint8_t s = uint8_t((i / 5000) % 3 == 0 ? random() % 256 : int(random() % 9) - 4);
                mismatches += predictAudioByte(state, channel, s) != directPredict(direct[channel], directChannelDelta, s);
                const AudioChannelState& v = state.channels[channel];
                if (v.byteCount % 32 == 0) {
                    for (int k = 0; k < 5; ++k) {
                        EXPECT_LE(std::abs(v.weights[k] - weightsBefore[channel][k]), 1);
                        EXPECT_GE(v.weights[k], -17);
                        EXPECT_LE(v.weights[k], 16);
                        weightsBefore[channel][k] = v.weights[k];
                    }
                }
            }
            EXPECT_EQ(mismatches, 0) << channels << " channels";
            int moved = 0;
            for (uint32_t c = 0; c < channels; ++c)
                for (int k = 0; k < 5; ++k)
                    moved += direct[c].weights[k] != 0;
            EXPECT_GT(moved, 0) << "the weights never moved";
        }
    }
    audioWideSums = hasWide;
}

}
