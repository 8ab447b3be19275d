// The archive writer: entries in the archive's version-2 block layout (marker block, main header, one file
// header with name and packed data per entry), plain or scrambled into a data pack.
#pragma once

#include "encoder.h"

#include "archive/archive_format.h"

#include <cstdint>
#include <string>
#include <vector>

struct PackEntry {
    std::string name;
    std::vector<uint8_t> content;
};

constexpr uint32_t defaultPackSeed = 0x1F2E3D4C;
constexpr uint32_t packFileTime = 0x28210000;  // 2000-01-01 00:00:00 as a DOS date and time
constexpr uint8_t packHostOs = 2;              // Windows: the attributes are DOS attributes

// The archive of the entries in their order, each packed by encodeEntries. Empty when an entry does not fit
// the layout (a name longer than a header can hold, content of 4 GiB or more).
std::vector<uint8_t> writeArchive(const std::vector<PackEntry>& entries, const EncodeOptions& options);

// The same for entries packed already: packed[i] holds entries[i]'s data as it goes into the archive, and
// entries[i].content gives its unpacked size and CRC-32.
std::vector<uint8_t> writePackedArchive(const std::vector<PackEntry>& entries, const std::vector<EncodedEntry>& packed,
                                        bool solid);

// A seed is refused when its bytes would read as a marker: "RE~^" (the older layout) or "Rar!" (a plain
// archive).
bool seedAllowed(uint32_t seed);

// Turns a plain archive into a data pack: the seed over bytes 0..3, then the keystream over offset 7 on.
void scrambleArchive(std::vector<uint8_t>& archive, uint32_t seed);

// Low 16 bits of the CRC-32 of a block header from its third byte to its end.
uint16_t headerCrc(const uint8_t* header, size_t headerSize);
