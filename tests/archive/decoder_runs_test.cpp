// The decoder's runs, which decode many symbols between two checks, and its straight decoding into the
// destination, against its careful loop through the window, which checks for a refill, a flush and the end
// before every symbol. Every way must leave the same bytes in the whole destination and report the same, on
// well-formed streams of random content in both modes (code lengths from 1 to 15 bits, or all of 15, every
// symbol kind, table and mode changes, one to four channels), entries larger than the window, solid pairs,
// streams cut short or running past their entry's size, and random bytes.
#include "archive/archive.h"
#include "archive/decoder.h"

#include "bit_streams.h"
#include "pack_file.h"
#include "test_shell.h"
#include "writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

OwnDecoder decoder;
constexpr uint32_t guardBytes = 64;

struct Extraction {
    uint32_t size;
    Bytes destination;  // all of it, the guard bytes after the entry's size too
    std::vector<std::string> messages;
};

// How the decoder goes about an entry: in runs or symbol by symbol, into the window or straight into the
// destination, and how much room the destination is said to have.
struct Way {
    bool runs, straight;
    bool exactRoom;    // capacity is the entry's size, not the whole buffer
    bool plain = false; // the runs' build for processors without BMI2
    std::string what() const
    {
        return std::string(runs ? "runs" : "careful loop") + (straight ? ", straight" : ", through the window") +
               (exactRoom ? ", room for the entry only" : "") + (plain ? ", without BMI2" : "");
    }
};

// The destination starts with bytes of its own, so that a byte written where the careful loop would leave
// the destination as it was shows.
Bytes startingDestination(uint32_t unpackedSize)
{
    Bytes destination(unpackedSize + guardBytes);
    for (size_t i = 0; i < destination.size(); ++i)
        destination[i] = uint8_t(i * 2654435761u >> 24);
    return destination;
}

Extraction extract(Bytes& image, const char* name, uint32_t unpackedSize, Way way, const Bytes& start)
{
    decoder.state->fastRuns = way.runs;
    decoder.state->straight = way.straight;
    bool bmi2 = lzRunsBmi2;
    lzRunsBmi2 = bmi2 && !way.plain;
    resetTestShell();
    Bytes destination = start;
    uint32_t capacity = way.exactRoom ? unpackedSize : unpackedSize + guardBytes;
    uint32_t size = extractEntry(asArchive(image), *decoder.state, name, destination.data(), capacity);
    decoder.state->fastRuns = true;
    decoder.state->straight = true;
    lzRunsBmi2 = bmi2;
    return {size, destination, testShell.messages};
}

// Where two byte strings first differ, with the bytes there, or that they are equal.
testing::AssertionResult sameBytes(const Bytes& got, const Bytes& expected)
{
    size_t common = std::min(got.size(), expected.size());
    size_t at = std::mismatch(got.begin(), got.begin() + common, expected.begin()).first - got.begin();
    if (at == common && got.size() == expected.size())
        return testing::AssertionSuccess();
    auto byteAt = [](const Bytes& bytes, size_t i) { return i < bytes.size() ? std::to_string(bytes[i]) : "none"; };
    return testing::AssertionFailure() << "the bytes differ first at offset " << at << " of " << got.size()
                                       << " (expected " << expected.size() << "): got " << byteAt(got, at)
                                       << ", expected " << byteAt(expected, at);
}

struct Entry {
    Bytes packed;
    uint32_t unpackedSize;
};

Bytes archiveOf(const std::vector<Entry>& entries)
{
    std::vector<PackEntry> headers;
    std::vector<EncodedEntry> packed;
    for (size_t i = 0; i < entries.size(); ++i) {
        headers.push_back({std::string(1, char('A' + i)), Bytes(entries[i].unpackedSize)});
        packed.push_back({entries[i].packed, true, i > 0});
    }
    return writePackedArchive(headers, packed, entries.size() > 1);
}

struct RunCase {
    std::string what;
    std::vector<Entry> entries;  // the last is extracted; a pair is a solid stream
    bool whole;                  // well-formed: it must come out at its size
};

void pad(Bits& b, std::mt19937& random, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i)
        b.put(random() & 0xFF, 8);
}

// Well-formed streams of every kind, each also with its size too large and too small and its data cut.
std::vector<RunCase> runCases()
{
    std::vector<RunCase> cases;
    std::mt19937 random(17);
    for (uint32_t round = 0; round < 48; ++round) {
        StreamWriter w(round);
        w.literalPercent = std::array{95u, 50u, 10u}[round % 3];
        w.changePerMille = std::array{0u, 1u, 20u}[round / 3 % 3];
        uint32_t channels = round % 5;  // 0: LZ mode
        uint64_t size = round % 8 == 7 ? 1050000 + random() % 1200000 : round % 2 ? 20000 + random() % 200000
                                                                                    : random() % 3000;
        std::string what = "round " + std::to_string(round) + (channels ? ", multimedia" : ", LZ") + ", " +
                           std::to_string(size) + " bytes";
        w.describe(channels);
        w.writeUntil(size);
        if (round % 6 == 5) {
            // A solid pair, the first entry ending with the tables the second starts with, or without.
            if (round % 4 == 1)
                w.changeTables();
            Entry first{w.bits.bytes, uint32_t(w.produced)};
            w.bits = Bits{};
            w.writeUntil(w.produced + 1 + random() % 100000);
            pad(w.bits, random, random() % 40);
            cases.push_back({what + ", solid pair", {first, {w.bits.bytes, uint32_t(w.produced - first.unpackedSize)}}, true});
            continue;
        }
        pad(w.bits, random, random() % 40);
        Entry entry{w.bits.bytes, uint32_t(w.produced)};
        cases.push_back({what, {entry}, true});
        Entry longer = entry, shorter = entry, cut = entry;
        longer.unpackedSize += 1 + random() % 300;
        shorter.unpackedSize -= std::min<uint32_t>(shorter.unpackedSize, 1 + random() % 300);
        cut.packed.resize(random() % (cut.packed.size() + 1));
        cases.push_back({what + ", size too large", {longer}, false});
        cases.push_back({what + ", size too small", {shorter}, false});
        cases.push_back({what + ", cut short", {cut}, false});
    }
    // Every code 15 bits long, so that the passes of a run come closest to the bits of one refill.
    for (uint32_t channels = 0; channels <= maxChannels; ++channels) {
        StreamWriter w(500 + channels);
        w.longCodes = true;
        w.literalPercent = 67;
        w.describe(channels);
        w.writeUntil(100000 + random() % 100000);
        pad(w.bits, random, 8);
        cases.push_back({"15-bit codes, " + std::to_string(channels) + " channels", {{w.bits.bytes, uint32_t(w.produced)}}, true});
    }
    // Random bytes after a description in either mode, or on their own.
    for (uint32_t round = 0; round < 60; ++round) {
        StreamWriter w(1000 + round);
        if (round % 3 != 2)
            w.describe(round % 5);
        pad(w.bits, random, 16 + random() % (round % 4 == 0 ? 200000 : 5000));
        cases.push_back({"random bytes " + std::to_string(round), {{w.bits.bytes, uint32_t(random() % 3000000)}}, false});
    }
    return cases;
}

// The careful loop through the window is what every other way must match, in the whole destination: an
// entry decoded straight into it leaves what the window's flushes would have left when it is refused or
// runs past its size, and never writes past its size.
TEST(DecoderRuns, AgreeWithTheCarefulLoopThroughTheWindow)
{
    const Way reference{false, false, false};
    const Way ways[] = {{true, false, false}, {false, true, true}, {true, true, false}, {true, true, true, true}};
    for (RunCase& c : runCases()) {
        Bytes image = archiveOf(c.entries);
        const char* name = c.entries.size() > 1 ? "B" : "A";
        uint32_t unpackedSize = c.entries.back().unpackedSize;
        Bytes start = startingDestination(unpackedSize);
        Extraction careful = extract(image, name, unpackedSize, reference, start);
        if (c.whole) {
            EXPECT_EQ(careful.size, unpackedSize)
                << c.what << ": " << (careful.messages.empty() ? "" : careful.messages[0]);
        }
        for (const Way& way : ways) {
            Extraction got = extract(image, name, unpackedSize, way, start);
            EXPECT_EQ(got.size, careful.size) << c.what << ", " << way.what();
            EXPECT_TRUE(sameBytes(got.destination, careful.destination)) << c.what << ", " << way.what();
            EXPECT_EQ(got.messages, careful.messages) << c.what << ", " << way.what();
        }
    }
}

}
