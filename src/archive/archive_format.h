// The archive's block layout (version 2): its fixed numbers, shared by the reader and the pack tools that
// write and check archives.
#pragma once

#include <cstdint>

// The marker block of a plain archive. The reader does not compare it: in a data pack its first four bytes
// hold the scramble seed.
inline constexpr uint8_t archiveMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint32_t archiveMarkerSize = 7;
// The first four bytes of an archive of the older layout, which the reader does not read.
inline constexpr char olderLayoutMarker[4] = {'R', 'E', '~', '^'};

constexpr uint8_t mainBlock = 0x73;
constexpr uint8_t fileBlock = 0x74;
constexpr uint8_t subBlock = 0x77;  // ends every search

constexpr uint16_t solidArchive = 0x0008;        // main header: each entry continues the one before
constexpr uint16_t hasAddedSize = 0x8000;        // block: a 32-bit size of data after the header follows
constexpr uint16_t continuesSolidFlag = 0x0010;  // file header: the entry continues the decoder state before it

constexpr int32_t mainHeaderFixedSize = 13;
constexpr int32_t fileHeaderFixedSize = 32;

// The unpack versions the reader accepts, inclusive.
constexpr uint8_t oldestUnpackVersion = 13;
constexpr uint8_t newestUnpackVersion = 20;
constexpr uint8_t storedMethod = '0';      // any other method is the version-2.0 compression
constexpr uint8_t compressedMethod = '5';  // the one the pack writer uses

constexpr uint32_t longestEntryName = 259;  // the longest name the reader can match
