// The compressor, through the system's own reader: every entry comes back byte for byte, plain and solid,
// in LZ mode and in multimedia mode; its match finder, which walks many positions at once, against one
// that walks them one at a time; and the length-limited codes it builds.
#include "encoder.h"
#include "huffman_code.h"
#include "match_finder.h"
#include "writer.h"

#include "archive/archive.h"

#include "media_fixtures.h"
#include "pack_file.h"
#include "test_shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One decoder state serves every extract call, so an extraction starts with whatever the one
// before it left there.
OwnDecoder decoder;

// A file that cannot be opened gives an empty vector, not an error. The stream buffer iterators
// read raw bytes, white space included.
Bytes fileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Licence texts that every Debian system has.
Bytes text()
{
    Bytes all;
    for (const char* name : {"GPL-3", "LGPL-2.1", "Apache-2.0", "Artistic"}) {
        Bytes one = fileBytes((std::string("/usr/share/common-licenses/") + name).c_str());
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes on every machine and
// a failure can be repeated.
Bytes randomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes out(size);
    for (uint8_t& b : out)
        b = uint8_t(random());
    return out;
}

// Low byte first, as WAV headers want it; bits above the sixteenth are dropped.
void put16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Low half first, so 0x12345678 is written as 78 56 34 12.
void put32(Bytes& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A PCM WAV of a few tones with a little noise, 8-bit unsigned or 16-bit signed samples.
Bytes wav(uint32_t bits, uint32_t channels, uint32_t frames)
{
    const uint32_t rate = 22050, sampleBytes = bits / 8;
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF length leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
    // the data chunk's header make the 36.
    put32(out, 36 + frames * channels * sampleBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * channels * sampleBytes);
    put16(out, channels * sampleBytes);
    put16(out, bits);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, frames * channels * sampleBytes);
    // The seed depends on the format, so each combination of bits and channels gets its own noise,
    // the same on every run.
    std::mt19937 random(bits * 10 + channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c) {
            double t = double(i) / rate;
            // The three parts add up to at most 0.72 either way, so no clipping is needed: 8-bit
            // samples stay within 128 plus or minus 72, 16-bit ones within 14400 of zero.
            double v = 0.5 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * t) + 0.2 * std::sin(2 * M_PI * 1375.0 * t) +
                       0.02 * (double(random() % 2001) / 1000.0 - 1.0);
            if (bits == 8) {
                out.push_back(uint8_t(std::lround(128 + 100 * v)));
            } else {
                // Through int16_t first, so that a negative sample keeps its two's complement
                // bits.
                put16(out, uint16_t(int16_t(std::lround(20000 * v))));
            }
        }
    return out;
}

// Over 1 MiB: text with repeats from near and far, and random runs that only the far repeats match.
Bytes beyondTheWindow()
{
    Bytes licences = text();
    // Kept apart from out, because inserting a vector's own elements into it while it grows would
    // leave the iterators dangling.
    Bytes noise = randomBytes(300000, 11);
    Bytes out = noise;
    while (out.size() < 1700000) {
        out.insert(out.end(), licences.begin(), licences.begin() + std::min<size_t>(licences.size(), 90000));
        // The start moves with the length reached so far, by up to 999 bytes, so repeats need not
        // begin at the same point of the noise. Start and length together stay far below its
        // 300000 bytes.
        out.insert(out.end(), noise.begin() + out.size() % 1000, noise.begin() + out.size() % 1000 + 70000);
    }
    return out;
}

struct Entry {
    std::string name;
    Bytes content;
};

struct Packed {
    Bytes image;
    std::vector<EncodedEntry> encoded;
};

// Encodes the contents twice with the same options: once into an archive for the reader, and once
// entry by entry, which shows how each was coded.
Packed pack(const std::vector<Entry>& entries, EncodeOptions options)
{
    std::vector<PackEntry> packEntries;
    std::vector<Bytes> contents;
    for (const Entry& e : entries) {
        packEntries.push_back({e.name, e.content});
        contents.push_back(e.content);
    }
    return {writeArchive(packEntries, options), encodeEntries(contents, options)};
}

// Resets the shell first, so the messages a test sees afterwards come from this extraction alone.
// The result is cut to the count the reader returns; capacity is the most it may write.
Bytes extract(Bytes& image, const std::string& name, uint32_t capacity)
{
    resetTestShell();
    Bytes out(capacity);
    out.resize(extractEntry(asArchive(image), *decoder.state, name.c_str(), out.data(), capacity));
    return out;
}

// The top bit of an entry's first packed byte tells the mode. Stored entries are ruled out first,
// since their first byte is content and may have that bit set by chance.
bool multimediaMode(const EncodedEntry& e)
{
    return e.compressed && !e.packed.empty() && (e.packed[0] & 0x80);
}

struct RoundTrip {
    const char* what;
    Bytes content;
    bool compresses;   // ends up compressed, and smaller
    bool multimedia;   // coded in multimedia mode
};

std::vector<RoundTrip> roundTrips()
{
    std::vector<uint8_t> rgb = makeRgb(320, 240, [](int x, int y) {
        return uint32_t((x * 3) ^ (y * 5)) << 16 | uint32_t(x + y) << 8 | uint32_t(x * y);
    });
    return {
        {"empty", {}, false, false},
        {"one byte", {'x'}, false, false},
        {"a run", Bytes(100000, 'a'), true, false},
        {"runs of two bytes", [] { Bytes b; for (int i = 0; i < 5000; ++i) b.insert(b.end(), 7, uint8_t(i)); return b; }(), true, false},
        {"text", text(), true, false},
        {"random bytes", randomBytes(50000, 1), false, false},
        {"a JPEG", encodeJpeg(rgb, 320, 240), true, false},
        {"an MP3", encodeMp3(44100, 2, 2.0), true, false},
        {"over 1 MiB", beyondTheWindow(), true, false},
        {"8-bit PCM, 1 channel", wav(8, 1, 30000), true, true},
        {"8-bit PCM, 2 channels", wav(8, 2, 15000), true, true},
        {"8-bit PCM, 3 channels", wav(8, 3, 10000), true, true},
        {"8-bit PCM, 4 channels", wav(8, 4, 8000), true, true},
        {"16-bit PCM, 1 channel", wav(16, 1, 20000), true, true},
        {"16-bit PCM, 2 channels", wav(16, 2, 15000), true, true},
    };
}

TEST(Encoder, EveryEntryRoundTripsThroughTheReader)
{
    for (const RoundTrip& c : roundTrips()) {
        Packed p = pack({{"ENTRY", c.content}}, {});
        ASSERT_EQ(p.encoded.size(), 1u);
        const EncodedEntry& e = p.encoded[0];
        // Whether an entry is stored is part of what is expected: the empty one, the single byte
        // and the random bytes must not come out compressed.
        EXPECT_EQ(e.compressed, c.compresses) << c.what;
        if (e.compressed) {
            EXPECT_LT(e.packed.size(), c.content.size()) << c.what;
        }
        EXPECT_EQ(multimediaMode(e), c.multimedia) << c.what;
        EXPECT_FALSE(e.continuesSolid) << c.what;
        // One byte more than the content, so that an extraction that runs on shows up as too long
        // instead of being cut to the right length.
        Bytes got = extract(p.image, "ENTRY", uint32_t(c.content.size()) + 1);
        EXPECT_TRUE(got == c.content) << c.what << ": got " << got.size() << " bytes of " << c.content.size();
        EXPECT_TRUE(testShell.messages.empty()) << c.what;
    }
}

TEST(Encoder, MultimediaModeBeatsLzModeOnPcm)
{
    for (const Bytes& pcm : {wav(8, 2, 20000), wav(16, 2, 20000)}) {
        Bytes disguised = pcm;
        disguised[0] = 'X';  // no longer a WAV, so LZ mode only
        size_t multimedia = encodeEntries({pcm}, {})[0].packed.size();
        size_t lz = encodeEntries({disguised}, {})[0].packed.size();
        // Asks for a saving of more than a tenth, in whole numbers: if LZ mode takes 50000 bytes,
        // multimedia mode must take fewer than 45000.
        EXPECT_LT(multimedia * 10, lz * 9) << "multimedia " << multimedia << ", LZ " << lz;
    }
}

// A solid stream with stored entries in it, read out of order: every compressed entry after the first
// continues the one before, stored ones take no part.
TEST(Encoder, SolidStreamsRoundTripInAnyOrder)
{
    Bytes licences = text();
    Bytes half(licences.begin(), licences.begin() + licences.size() / 2);
    std::vector<Entry> entries = {
        {"A.TXT", half},
        {"NOISE.BIN", randomBytes(20000, 5)},
        {"SOUND.WAV", wav(16, 2, 10000)},
        {"B.TXT", licences},
        {"EMPTY", {}},
        {"C.BIN", Bytes(3000, 'c')},
    };
    // The options are store, then solid.
    Packed p = pack(entries, {false, true});
    ASSERT_FALSE(p.image.empty());
    EXPECT_EQ(p.image[10], 0x08) << "main header flags";
    std::vector<bool> expectCompressed = {true, false, true, true, false, true};
    bool first = true;
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(p.encoded[i].compressed, expectCompressed[i]) << entries[i].name;
        EXPECT_EQ(p.encoded[i].continuesSolid, expectCompressed[i] && !first) << entries[i].name;
        // Turns false at the first compressed entry and stays so. Here that is A.TXT, so
        // SOUND.WAV, B.TXT and C.BIN must continue the stream, while NOISE.BIN and EMPTY, which
        // are stored, must not.
        first = first && !expectCompressed[i];
    }
    // The mode is chosen entry by entry, even amid a solid stream: sound between two texts still
    // gets multimedia mode.
    EXPECT_TRUE(multimediaMode(p.encoded[2]));
    // B.TXT repeats A.TXT, which the solid stream still holds in its window.
    EXPECT_LT(p.encoded[3].packed.size() * 3, encodeEntries({licences}, {})[0].packed.size() * 2);

    // B.TXT comes first although it depends on A.TXT and SOUND.WAV before it, and A.TXT next,
    // which means going back to the start of the stream. The two stored entries come last.
    for (size_t i : {3, 0, 5, 2, 1, 4}) {
        Bytes got = extract(p.image, entries[i].name, uint32_t(entries[i].content.size()) + 1);
        EXPECT_TRUE(got == entries[i].content) << entries[i].name << ": got " << got.size() << " bytes";
    }
}

TEST(Encoder, StoreForcesStoredEntries)
{
    std::vector<EncodedEntry> e = encodeEntries({text()}, {true, false});
    EXPECT_FALSE(e[0].compressed);
    EXPECT_TRUE(e[0].packed == text());
}

// What the build command's progress line is told: each entry that is compressed, with the bytes before it;
// a solid stream, once per attempt, with the entries in it (the noise leaves it after the first).
TEST(Encoder, ProgressIsToldOfEachEntryOrAttempt)
{
    struct Call {
        size_t entry;
        uint64_t done, total;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    EncodeOptions options;
    // The lambda captures nothing and reaches the list through the context pointer, so calls must
    // outlive the encoding.
    options.progress = [](size_t entry, uint64_t done, uint64_t total, void* context) {
        static_cast<std::vector<Call>*>(context)->push_back({entry, done, total});
    };
    options.progressContext = &calls;
    std::vector<Bytes> contents = {Bytes(3000, 'a'), {}, randomBytes(2000, 3), Bytes(1000, 'c')};

    encodeEntries(contents, options);
    // The total is 3000 + 0 + 2000 + 1000. The empty entry is not reported, but the noise is,
    // although it may end up stored: the attempt is what counts.
    EXPECT_EQ(calls, (std::vector<Call>{{0, 0, 6000}, {2, 3000, 6000}, {3, 5000, 6000}}));

    calls.clear();
    options.solid = true;
    encodeEntries(contents, options);
    // Here the first number is a count of entries, not an index: three that are not empty, then
    // two once the noise is out. The total stays at 6000, with the noise still in it.
    EXPECT_EQ(calls, (std::vector<Call>{{3, 0, 6000}, {2, 0, 6000}}));
}

// The Kraft sum scaled by 2 to the power maxLength, to stay in whole numbers. A complete code
// gives exactly that power: lengths 1, 2, 2 with a limit of 15 give 16384 + 8192 + 8192 = 32768.
// Length 0 means a symbol without a code.
uint64_t kraftSum(const uint8_t* lengths, size_t n, uint32_t maxLength)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        if (lengths[i])
            sum += uint64_t(1) << (maxLength - lengths[i]);
    return sum;
}

// Plain Huffman cost, for counts whose best code fits the limit anyway.
uint64_t huffmanBits(std::vector<uint64_t> weights)
{
    // Each merge puts one more bit on every symbol beneath it, so the merged weights add up to the
    // size of the coded data. Weights 1, 1, 2 give 2 + 4 = 6 bits: two symbols of 2 bits and one,
    // used twice, of 1. A single weight gives 0.
    uint64_t bits = 0;
    while (weights.size() > 1) {
        std::sort(weights.begin(), weights.end(), std::greater<>());
        uint64_t a = weights.back();
        weights.pop_back();
        uint64_t b = weights.back();
        weights.pop_back();
        bits += a + b;
        weights.push_back(a + b);
    }
    return bits;
}

// The tree search one position at a time, in order: what the finder's walks side by side must find.
struct OneAtATime {
    // Only its tables and limits are used, so that they can be compared with those of the finder
    // under test.
    MatchFinder finder;
    // For each position, the index in matches where its own matches begin; they end where the next
    // position's begin.
    std::vector<uint32_t> first;
    std::vector<Match> matches;
    // For each position, the distance back to the last place with the same two bytes, or 0 if that
    // is more than 256 away or there is none.
    std::vector<uint16_t> pairs;
};

// Must give the same 18-bit value as the finder's own hash, because the test compares the tables
// of heads slot by slot.
uint32_t hash3(const uint8_t* p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return (v * 2654435761u) >> (32 - 18);
}

// Each hash value has a binary tree of earlier positions, sorted by the bytes that follow them.
// The new position becomes the root, and the walk down splits the old tree into what sorts below
// it and what sorts above, noting longer matches on the way. Positions must be entered in rising
// order with none left out.
void enterOneAtATime(OneAtATime& f, uint32_t position)
{
    MatchFinder& finder = f.finder;
    const uint8_t* data = finder.data;
    uint32_t available = finder.size - position;
    uint32_t pair = 0;
    if (available >= 2) {
        // Tables hold a position plus one, so 0 can mean none. If a pair was last seen at position
        // 4, the slot holds 5, and at position 10 the distance is 10 - 4 = 6.
        uint32_t& previous = finder.pairs[uint32_t(data[position]) << 8 | data[position + 1]];
        if (previous != 0 && position - (previous - 1) <= 256)
            pair = position - (previous - 1);
        previous = position + 1;
    }
    f.pairs.push_back(uint16_t(pair));
    f.first.push_back(uint32_t(f.matches.size()));
    // Two child slots for each position in the window, the smaller side first. The mask makes
    // positions a window's size apart share them, so a new position overwrites the oldest.
    uint32_t* children = &finder.tree[2 * (position & windowMask)];
    // Too few bytes left to hash: the position joins no tree, but its slots are cleared so that
    // links of the position that had them before do not linger.
    if (available < 3) {
        children[0] = children[1] = 0;
        return;
    }
    uint32_t limit = std::min(available, finder.niceLength);
    uint32_t& head = finder.heads[hash3(data + position)];
    // Read before the head is overwritten, as the old root is where the walk starts.
    uint32_t candidate = head;
    head = position + 1;
    // The two open ends: the slots where the next subtree found to sort below, or above, the new
    // position will be hung.
    uint32_t *smaller = &children[0], *larger = &children[1];
    uint32_t smallerLength = 0, largerLength = 0, best = 2;
    Match found[maxMatchesPerPosition];
    uint32_t count = 0;
    for (uint32_t depth = finder.searchDepth;; --depth) {
        // The walk ends at an empty link, at a candidate too far back to own its slots still, or
        // when the depth is used up. Both open ends are then closed, which drops whatever was left
        // below.
        if (candidate == 0 || position - (candidate - 1) > windowSize - 1 || depth == 0) {
            *smaller = *larger = 0;
            break;
        }
        uint32_t at = candidate - 1;
        uint32_t* node = &finder.tree[2 * (at & windowMask)];
        // Candidates still ahead sort between the last one passed on each side, so they share at
        // least the shorter of the two matched lengths with the new position. Comparing can start
        // there instead of at the first byte.
        uint32_t length = std::min(smallerLength, largerLength);
        while (length < limit && data[at + length] == data[position + length])
            ++length;
        // Only a longer match is noted, so the lengths rise strictly; best starts at 2, so the
        // shortest is 3.
        if (length > best) {
            best = length;
            found[count++] = {length, position - at};
            if (count == maxMatchesPerPosition)
                --count;
        }
        // Equal as far as is compared, so the two cannot be ordered. The new position takes over
        // the candidate's children and replaces it in the tree; in a run of one byte this ends
        // each walk at its first candidate.
        if (length == limit) {
            *smaller = node[0];
            *larger = node[1];
            break;
        }
        // The candidate sorts below, so it is hung there with its smaller side. Its larger side
        // may hold positions on both sides of the new one, so that link becomes the open end and
        // the walk goes on through it.
        if (data[at + length] < data[position + length]) {
            *smaller = candidate;
            smaller = &node[1];
            candidate = *smaller;
            smallerLength = length;
        } else {
            *larger = candidate;
            larger = &node[0];
            candidate = *larger;
            largerLength = length;
        }
    }
    // The walk compares no further than niceLength, so a match that reached it may really be
    // longer; it is extended here, up to longestMatch or the end of the data.
    if (count > 0 && found[count - 1].length == finder.niceLength) {
        Match& longest = found[count - 1];
        uint32_t most = std::min(available, longestMatch);
        const uint8_t *at = data + position, *from = at - longest.distance;
        while (longest.length < most && at[longest.length] == from[longest.length])
            ++longest.length;
    }
    f.matches.insert(f.matches.end(), found, found + count);
}

// Inputs where walks meet: every position in one tree (a run), a few trees taken turn about (short
// repeats), trees met again a window's size on (a block repeated past 1 MiB, where a walk may still read
// the slot a newer position takes over), and the last positions, too near the end for a hash.
TEST(MatchFinder, WalksSideBySideFindWhatOneAtATimeFinds)
{
    Bytes repeated = randomBytes(windowSize + 5000, 3);
    repeated.insert(repeated.end(), repeated.begin() + 1000, repeated.begin() + 400000);
    Bytes words;
    std::mt19937 random(5);
    const char* vocabulary[] = {"the ", "match ", "finder ", "a", "aa", "\n", "tree "};
    while (words.size() < 300000) {
        const char* word = vocabulary[random() % 7];
        words.insert(words.end(), word, word + std::strlen(word));
    }
    Bytes shortRepeats;
    // Repeats every five bytes, and every 20000 bytes the letters move up by one: abcab, then
    // bcdbc, then cdecd.
    for (int i = 0; i < 60000; ++i)
        shortRepeats.push_back(uint8_t("abcab"[i % 5] + i / 20000));
    struct Input {
        const char* what;
        Bytes data;
    };
    const Input inputs[] = {
        {"a run", Bytes(200000, 'a')},
        {"short repeats", shortRepeats},
        {"words", words},
        {"a block repeated past the window", repeated},
        {"beyond the window", beyondTheWindow()},
        {"two bytes", {'a', 'b'}},
        {"three bytes", {'a', 'a', 'a'}},
    };
    for (const Input& input : inputs) {
        const uint32_t size = uint32_t(input.data.size());
        OneAtATime expected;
        initMatchFinder(expected.finder, input.data.data(), size);
        MatchFinder finder;
        initMatchFinder(finder, input.data.data(), size);
        std::vector<uint32_t> first;
        std::vector<Match> matches;
        std::vector<uint16_t> pairs;
        // In two ranges, as the encoder enters a region at a time.
        for (uint32_t begin : {0u, size / 3}) {
            uint32_t end = begin == 0 ? size / 3 : size;
            for (uint32_t position = begin; position < end; ++position)
                enterOneAtATime(expected, position);
            // Adds to the three lists across both calls, so they line up with what the reference
            // has gathered over the whole input.
            findMatchesInOrder(finder, begin, end, first, matches, pairs);
        }
        // Equal starts mean that each position but the last has as many matches as expected; the
        // comparison of sizes below covers the last.
        ASSERT_EQ(first, expected.first) << input.what;
        ASSERT_EQ(pairs, expected.pairs) << input.what;
        ASSERT_EQ(matches.size(), expected.matches.size()) << input.what;
        for (size_t i = 0; i < matches.size(); ++i) {
            ASSERT_EQ(matches[i].length, expected.matches[i].length) << input.what << ", match " << i;
            ASSERT_EQ(matches[i].distance, expected.matches[i].distance) << input.what << ", match " << i;
        }
        // Equal matches are not enough: a link in the wrong place might only show in positions
        // entered later.
        EXPECT_TRUE(finder.tree == expected.finder.tree) << input.what << ": the trees differ";
        EXPECT_TRUE(finder.heads == expected.finder.heads) << input.what << ": the hash heads differ";
    }
}

TEST(HuffmanCode, LengthsAreLimitedCompleteAndOptimal)
{
    // With Fibonacci counts each merge takes in just one more symbol, so the tree is a single
    // chain and 40 symbols reach a depth of 39, far over the limit of 15.
    std::vector<uint32_t> fibonacci = {1, 1};
    while (fibonacci.size() < 40)
        fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
    std::mt19937 random(9);
    std::vector<uint32_t> skewed(298);
    // About a quarter of the symbols never occur, to check that these get no code.
    for (uint32_t& c : skewed)
        c = random() % 4 == 0 ? 0 : 1 + random() % 1000;
    struct Case {
        const char* what;
        std::vector<uint32_t> counts;
        bool limitBinds;
    } cases[] = {
        {"fibonacci counts want codes of 39 bits", fibonacci, true},
        {"random counts", skewed, false},
        {"two symbols", {0, 5, 0, 9}, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> lengths(c.counts.size());
        limitedCodeLengths(c.counts.data(), uint32_t(c.counts.size()), 15, lengths.data());
        EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), 15) << c.what;
        // Exactly 32768: more would be too many codes to tell apart, less would leave bit patterns
        // unused.
        EXPECT_EQ(kraftSum(lengths.data(), lengths.size(), 15), 1u << 15) << c.what;
        for (size_t i = 0; i < c.counts.size(); ++i)
            EXPECT_EQ(lengths[i] == 0, c.counts[i] == 0) << c.what << " symbol " << i;
        // Where the limit binds, the code has to cost more than plain Huffman's, so the costs are
        // compared only in the other cases.
        if (!c.limitBinds) {
            std::vector<uint64_t> weights;
            for (uint32_t n : c.counts)
                if (n)
                    weights.push_back(n);
            EXPECT_EQ(codedBits(c.counts.data(), lengths.data(), uint32_t(c.counts.size())), huffmanBits(weights))
                << c.what;
        }
    }
    // A lone symbol still needs a code of one bit. It is checked apart from the cases above
    // because its Kraft sum is half of a complete code's, 16384.
    uint32_t alone[3] = {0, 0, 4};
    uint8_t aloneLengths[3];
    limitedCodeLengths(alone, 3, 15, aloneLengths);
    EXPECT_EQ(aloneLengths[2], 1);
}

}
