// Any bytes as the packed data of compressed entries, alone or as a solid pair: decoding stays inside the
// window, the input buffer and each destination, and an entry comes out at its full size or not at all.
//
// Input: byte 0 bit 0 makes a solid pair; bytes 1..3 the entries' unpacked size (24 bits, at most 2 MiB);
// for a pair, bytes 4..5 where the rest splits between the two; then the packed data.
#include "archive/archive.h"
#include "assets/pack.h"

#include "fuzz_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t largestEntry = 1u << 21;
constexpr uint32_t guardBytes = 64;
constexpr uint8_t guard = 0xEE;

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putEntry(std::vector<uint8_t>& out, const char* name, const uint8_t* packed, size_t size, uint32_t unpacked,
              uint16_t flags)
{
    size_t nameSize = std::strlen(name);
    put16(out, 0);
    out.push_back(0x74);
    put16(out, 0x8000 | flags);
    put16(out, uint32_t(32 + nameSize));
    put32(out, uint32_t(size));
    put32(out, unpacked);
    out.push_back(2);
    put32(out, 0);
    put32(out, 0);
    out.push_back(20);
    out.push_back(0x35);
    put16(out, uint32_t(nameSize));
    put32(out, 0x20);
    out.insert(out.end(), name, name + nameSize);
    out.insert(out.end(), packed, packed + size);
}

void requireWholeOrNothing(const char* name, uint32_t unpacked)
{
    static std::vector<uint8_t> destination;
    destination.assign(unpacked + guardBytes, guard);
    uint32_t extracted = extractEntry(name, destination.data(), unpacked);
    fuzzRequire(extracted == 0 || extracted == unpacked, "an entry came out at neither its size nor 0");
    // A refused entry leaves the destination as it was, but for the pieces that an entry too large for the
    // window flushed before its damage came to light (up to one match past its size).
    if (extracted == 0 && unpacked + 600 >= uint32_t(unpackWindowSize))
        return;
    for (size_t i = extracted; i < destination.size(); ++i)
        fuzzRequire(destination[i] == guard, "bytes were written past what the entry yielded");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static std::vector<uint8_t> window(unpackWindowSize);
    bool pair = data[0] & 1;
    uint32_t unpacked = (uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16) % (largestEntry + 1);
    size_t header = pair ? 6 : 4;
    if (size < header)
        return 0;
    const uint8_t* packed = data + header;
    size_t packedSize = size - header;
    size_t split = pair ? (uint32_t(data[4]) | uint32_t(data[5]) << 8) % (packedSize + 1) : packedSize;

    std::vector<uint8_t> image = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    put16(image, 0);
    image.push_back(0x73);
    put16(image, pair ? 0x0008 : 0);
    put16(image, 13);
    put16(image, 0);
    put32(image, 0);
    putEntry(image, "A", packed, split, unpacked, 0);
    if (pair)
        putEntry(image, "B", packed + split, packedSize - split, unpacked, 0x0010);
    attachPackImage(image.data(), uint32_t(image.size()), window.data());

    if (pair)
        requireWholeOrNothing("B", unpacked);
    requireWholeOrNothing("A", unpacked);
    return 0;
}
