// Any bytes as the packed data of compressed entries, alone or as a solid pair: decoding stays inside the
// window, the input buffer and each destination, an entry comes out at its full size or not at all, and an
// entry decoded straight into its destination leaves every byte of it, and its size, as decoding through
// the window does.
//
// Input: byte 0 bit 0 makes a solid pair; bytes 1..3 the entries' unpacked size (24 bits, at most 2 MiB);
// for a pair, bytes 4..5 where the rest splits between the two; then the packed data.
#include "archive/archive.h"
#include "archive/decoder.h"

#include "fuzz_support.h"
#include "pack_file.h"
#include "test_shell.h"
#include "writer.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t largestEntry = 1u << 21;
constexpr uint32_t guardBytes = 64;

// What the destination holds before the extraction: bytes that differ from place to place, so that one
// written where it should not be shows.
uint8_t startingByte(size_t i)
{
    return uint8_t(i * 2654435761u >> 24);
}

void requireWholeOrNothing(const Archive& archive, DecoderState& decoder, const char* name, uint32_t unpacked)
{
    static std::vector<uint8_t> destination, throughWindow, starting;
    if (starting.size() < largestEntry + guardBytes) {
        starting.resize(largestEntry + guardBytes);
        for (size_t i = 0; i < starting.size(); ++i)
            starting[i] = startingByte(i);
    }
    destination.assign(starting.begin(), starting.begin() + unpacked + guardBytes);
    throughWindow = destination;
    decoder.straight = false;
    uint32_t windowResult = extractEntry(archive, decoder, name, throughWindow.data(), unpacked);
    decoder.straight = true;
    uint32_t extracted = extractEntry(archive, decoder, name, destination.data(), unpacked);
    fuzzRequire(extracted == windowResult, "decoded straight, an entry came out at another size than through the window");
    fuzzRequire(destination == throughWindow, "decoded straight, an entry left other bytes than through the window");
    fuzzRequire(extracted == 0 || extracted == unpacked, "an entry came out at neither its size nor 0");
    // A refused entry leaves the destination as it was, but for the pieces that an entry too large for the
    // window flushed before its damage came to light (up to one match past its size).
    if (extracted == 0 && unpacked + 600 >= uint32_t(unpackWindowSize))
        return;
    fuzzRequire(std::equal(destination.begin() + extracted, destination.end(), starting.begin() + extracted),
                "bytes were written past what the entry yielded");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static OwnDecoder decoder;
    // The messages naming refused entries pile up in the test shell otherwise.
    resetTestShell();
    bool pair = data[0] & 1;
    uint32_t unpacked = (uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16) % (largestEntry + 1);
    size_t header = pair ? 6 : 4;
    if (size < header)
        return 0;
    const uint8_t* packed = data + header;
    size_t packedSize = size - header;
    size_t split = pair ? (uint32_t(data[4]) | uint32_t(data[5]) << 8) % (packedSize + 1) : packedSize;

    // The entries' contents give only their sizes and CRCs: zeros, kept from one input to the next.
    static std::vector<PackEntry> single = {{"A", {}}}, solidPair = {{"A", {}}, {"B", {}}};
    std::vector<PackEntry>& entries = pair ? solidPair : single;
    for (PackEntry& entry : entries)
        entry.content.resize(unpacked);
    static std::vector<uint8_t> image;
    std::vector<EncodedEntry> streams = {{std::vector<uint8_t>(packed, packed + split), true, false}};
    if (pair)
        streams.push_back({std::vector<uint8_t>(packed + split, packed + packedSize), true, true});
    image = writePackedArchive(entries, streams, pair);

    if (pair)
        requireWholeOrNothing(asArchive(image), *decoder.state, "B", unpacked);
    requireWholeOrNothing(asArchive(image), *decoder.state, "A", unpacked);
    return 0;
}
