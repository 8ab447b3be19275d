/*
 * Builds an archive in memory: the marker, the main header, then each entry's header directly
 * followed by its packed data. A header is written with an empty CRC field and sealed once
 * complete. Scrambling works in place on the finished bytes and has to come last, because the
 * header CRCs are taken over the plain ones. It does not test its seed, so seedAllowed has to be
 * asked beforehand.
 */
#include "writer.h"

#include "crc32.h"

#include "assets/pack.h"

// Low byte first: 0x1234 becomes 34 12.
static void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

static void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

uint16_t headerCrc(const uint8_t* header, size_t headerSize)
{
    // The first two bytes hold the CRC itself and are left out, so headerSize must be at least 2.
    return static_cast<uint16_t>(crc32Update(0, header + 2, headerSize - 2));
}

// Takes everything from start to the end of out as the header, so it has to run before any packed
// data is appended.
static void sealHeader(std::vector<uint8_t>& out, size_t start)
{
    uint16_t crc = headerCrc(out.data() + start, out.size() - start);
    out[start] = static_cast<uint8_t>(crc);
    out[start + 1] = static_cast<uint8_t>(crc >> 8);
}

static void putMainHeader(std::vector<uint8_t>& out, bool solid)
{
    size_t start = out.size();
    put16(out, 0);
    out.push_back(mainBlock);
    put16(out, solid ? solidArchive : 0);
    put16(out, mainHeaderFixedSize);
    put16(out, 0);
    put32(out, 0);
    sealHeader(out, start);
}

static void putFileHeader(std::vector<uint8_t>& out, const PackEntry& entry, const EncodedEntry& encoded)
{
    size_t start = out.size();
    put16(out, 0);
    out.push_back(fileBlock);
    put16(out, hasAddedSize | (encoded.continuesSolid ? continuesSolidFlag : 0));
    // The name counts as part of the header, so the CRC covers it too.
    put16(out, static_cast<uint32_t>(fileHeaderFixedSize + entry.name.size()));
    put32(out, static_cast<uint32_t>(encoded.packed.size()));
    put32(out, static_cast<uint32_t>(entry.content.size()));
    out.push_back(packHostOs);
    // Taken over the unpacked content, so it checks the result of extraction.
    put32(out, crc32Update(0, entry.content.data(), entry.content.size()));
    put32(out, packFileTime);
    out.push_back(newestUnpackVersion);
    out.push_back(encoded.compressed ? compressedMethod : storedMethod);
    put16(out, static_cast<uint32_t>(entry.name.size()));
    put32(out, 0x20);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    sealHeader(out, start);
}

std::vector<uint8_t> writeArchive(const std::vector<PackEntry>& entries, const EncodeOptions& options)
{
    std::vector<std::vector<uint8_t>> contents;
    for (const PackEntry& entry : entries) {
        // The header size is a 16-bit field: 65503 bytes of name and 32 fixed bytes make exactly
        // 65535. One entry that does not fit refuses the whole archive.
        if (entry.name.size() > 0xFFFF - 32 || entry.content.size() > 0xFFFFFFFFu)
            return {};
        contents.push_back(entry.content);
    }
    return writePackedArchive(entries, encodeEntries(contents, options), options.solid);
}

std::vector<uint8_t> writePackedArchive(const std::vector<PackEntry>& entries, const std::vector<EncodedEntry>& packed,
                                        bool solid)
{
    std::vector<uint8_t> out(archiveMarker, archiveMarker + archiveMarkerSize);
    putMainHeader(out, solid);
    // packed needs an element for every entry, in the same order.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (packed[i].packed.size() > 0xFFFFFFFFu)
            return {};
        putFileHeader(out, entries[i], packed[i]);
        out.insert(out.end(), packed[i].packed.begin(), packed[i].packed.end());
    }
    return out;
}

// The seed takes the place of bytes 0..3, so it must not read as the first bytes of either marker.
bool seedAllowed(uint32_t seed)
{
    auto word = [](const auto& bytes) {
        return uint32_t(uint8_t(bytes[0])) | uint32_t(uint8_t(bytes[1])) << 8 | uint32_t(uint8_t(bytes[2])) << 16 |
               uint32_t(uint8_t(bytes[3])) << 24;
    };
    return seed != word(olderLayoutMarker) && seed != word(archiveMarker);
}

void scrambleArchive(std::vector<uint8_t>& archive, uint32_t seed)
{
    // The seed goes in first, since descramblePack is given nothing but the buffer; the archive
    // must hold at least these 4 bytes.
    for (int i = 0; i < 4; ++i)
        archive[i] = static_cast<uint8_t>(seed >> (8 * i));
    descramblePack(archive.data(), static_cast<uint32_t>(archive.size()));
}
