// The entry walk: from the start of the image, block by block, to the file entry of the requested name.
// No directory is kept and no checksum is verified; every extraction walks again from the start.
#include "archive/archive.h"
#include "archive/archive_format.h"
#include "archive/reader.h"

#include "shell/shell.h"

#include <cstdio>
#include <cstring>

static uint16_t read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

static uint32_t read32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A header cut short by the end of the image reads as zeros where its bytes are missing.
static uint32_t readBlockHeader(ArchiveReader& reader, uint8_t type)
{
    uint8_t bytes[fileHeaderFixedSize] = {};
    if (type == mainBlock) {
        uint32_t n = packRead(reader, bytes, mainHeaderFixedSize);
        reader.mainHeader = {read16(bytes), bytes[2], read16(bytes + 3), read16(bytes + 5), read16(bytes + 7),
                             read32(bytes + 9)};
        return n;
    }
    if (type == fileBlock) {
        uint32_t n = packRead(reader, bytes, fileHeaderFixedSize);
        reader.fileHeader = {read16(bytes),      bytes[2],      read16(bytes + 3),  read16(bytes + 5),
                             read32(bytes + 7),  read32(bytes + 11), bytes[15],     read32(bytes + 16),
                             read32(bytes + 20), bytes[24],     bytes[25],          read16(bytes + 26),
                             read32(bytes + 28)};
        return n;
    }
    return 0;
}

// The marker block is not compared with the format's signature: in a data pack its first four bytes hold
// the scramble seed. The older layout's signature there means an archive this reader cannot read.
static bool readArchiveStart(ArchiveReader& reader)
{
    uint8_t marker[archiveMarkerSize];
    if (packRead(reader, marker, archiveMarkerSize) < archiveMarkerSize ||
        std::memcmp(marker, olderLayoutMarker, sizeof olderLayoutMarker) == 0)
        return false;
    return readBlockHeader(reader, mainBlock) >= mainHeaderFixedSize;
}

// Walks to the next block of the wanted type (or a subblock); for a file entry it also reads the name, so
// the position ends past it. Returns 0 at the image's end or at a broken block.
static uint32_t findNextBlock(ArchiveReader& reader, uint8_t wanted, bool subblocksEnd)
{
    const FileHeader& header = reader.fileHeader;
    uint32_t n;
    for (;;) {
        reader.blockStart = packTell(reader);
        n = readBlockHeader(reader, fileBlock);
        if (n == 0) {
            reader.walkEnd = WalkEnd::imageEnd;
            return 0;
        }
        if (header.headerSize < 7) {
            reader.walkEnd = WalkEnd::brokenBlock;
            return 0;
        }
        uint32_t next = static_cast<uint32_t>(reader.blockStart) + header.headerSize;
        if (header.blockFlags & hasAddedSize)
            next += header.packedSize;
        reader.nextBlockPosition = static_cast<int32_t>(next);
        if (reader.nextBlockPosition <= reader.blockStart) {
            reader.walkEnd = WalkEnd::brokenBlock;
            return 0;
        }
        if (header.blockType == wanted || (subblocksEnd && header.blockType == subBlock))
            break;
        packSeek(reader, reader.nextBlockPosition, 0);
    }
    reader.stopType = header.blockType;
    if (reader.stopType != fileBlock) {
        reader.walkEnd = WalkEnd::subblock;
        return n;
    }
    uint32_t nameLength = header.nameSize < longestEntryName ? header.nameSize : longestEntryName;
    std::memset(reader.entryName, 0, sizeof reader.entryName);
    packRead(reader, reinterpret_cast<uint8_t*>(reader.entryName), nameLength);
    reader.entryNameWhole = header.nameSize <= longestEntryName;
    return n + nameLength;
}

// The entry's data follows its name, unless the header is longer than its fixed part and name (further
// fields such as extended times): then the data starts where the header says it ends. A name too long to
// hold is skipped whole, so the data is found there too.
static void seekEntryData(ArchiveReader& reader)
{
    int64_t afterName = static_cast<int64_t>(reader.blockStart) + fileHeaderFixedSize + reader.fileHeader.nameSize;
    int64_t afterHeader = static_cast<int64_t>(reader.blockStart) + reader.fileHeader.headerSize;
    int64_t dataStart = afterHeader > afterName ? afterHeader : afterName;
    if (dataStart > INT32_MAX)
        dataStart = INT32_MAX;
    packSeek(reader, static_cast<int32_t>(dataStart), 0);
}

static uint8_t upperCaseAscii(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

bool namesEqual(const char* requested, const char* stored)
{
    for (size_t i = 0;; ++i) {
        uint8_t a = upperCaseAscii(static_cast<uint8_t>(requested[i]));
        uint8_t b = upperCaseAscii(static_cast<uint8_t>(stored[i]));
        if (a != b)
            return false;
        if (a == 0)
            return true;
    }
}

static bool versionSupported(const FileHeader& header)
{
    return header.unpackVersion >= oldestUnpackVersion && header.unpackVersion <= newestUnpackVersion;
}

static void refuseOversized(const ArchiveReader& reader, uint32_t capacity)
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "the entry '%s' is %u bytes, more than the %u bytes it is extracted into; it is not extracted",
                  reader.entryName, reader.fileHeader.unpackedSize, capacity);
    showMessage(programName, text);
}

static void refuseDamaged(const ArchiveReader& reader)
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "the entry '%s' is damaged: its compressed data does not decode to its %u bytes; it is not extracted",
                  reader.entryName, reader.fileHeader.unpackedSize);
    showMessage(programName, text);
}

// The bytes before the piece that would have crossed the entry's size are kept, as the format's readers
// keep them; the message says the entry came out short.
static void reportOverrun(const ArchiveReader& reader)
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "the entry '%s' is damaged: its compressed data decodes past its %u bytes; only the first %u "
                  "are extracted",
                  reader.entryName, reader.fileHeader.unpackedSize, *reader.sizeResult);
    showMessage(programName, text);
}

// Extracts the entry the walk stands at into destination where it is the one asked for; in a solid archive
// every entry is decoded on the way, asked for or not, so that its decoder state reaches the next. Returns
// false where no later entry of the walk can be extracted.
static bool processEntry(ArchiveReader& reader, DecoderState& decoder)
{
    const MainHeader& main = reader.mainHeader;
    const FileHeader& header = reader.fileHeader;
    bool solid = (main.blockFlags & solidArchive) != 0;
    if (!reader.entryFound && !solid)
        return true;
    if (!versionSupported(header))
        return !solid;
    reader.remainingPacked = header.packedSize;
    reader.remainingOutput = static_cast<int32_t>(header.unpackedSize);
    // A stored entry takes no part in a solid stream's decoder state, so one that is not requested is
    // passed over.
    if (header.method == storedMethod) {
        if (reader.entryFound)
            extractStored(reader);
        return true;
    }
    DecodeResult result = decompressEntry(reader, decoder);
    if (reader.entryFound && result == DecodeResult::damaged)
        refuseDamaged(reader);
    else if (reader.entryFound && result == DecodeResult::overrun)
        reportOverrun(reader);
    return true;
}

// Reads the marker and the main header and moves past the main header; false where there is no archive.
static bool startWalk(ArchiveReader& reader, DecoderState& decoder)
{
    startDecoderChain(decoder);
    if (!readArchiveStart(reader))
        return false;
    // Taken as a signed difference: a main header shorter than its fixed part moves the position back.
    packSeek(reader, static_cast<int32_t>(reader.mainHeader.headerSize) - mainHeaderFixedSize, 1);
    return true;
}

static bool nextEntry(ArchiveReader& reader)
{
    if (findNextBlock(reader, fileBlock, true) == 0 || reader.stopType == subBlock)
        return false;
    seekEntryData(reader);
    return true;
}

static void scanForEntry(ArchiveReader& reader, DecoderState& decoder, const char* name, uint32_t capacity)
{
    if (!startWalk(reader, decoder))
        return;
    while (nextEntry(reader)) {
        reader.entryFound = reader.entryNameWhole && namesEqual(name, reader.entryName);
        if (reader.entryFound) {
            *reader.sizeResult = 0;
            if (!reader.destination)
                return;
            if (reader.fileHeader.unpackedSize > capacity) {
                refuseOversized(reader, capacity);
                return;
            }
        }
        if (!processEntry(reader, decoder) || reader.entryFound)
            return;
        packSeek(reader, reader.nextBlockPosition, 0);
    }
}

uint32_t extractEntry(const Archive& archive, DecoderState& decoder, const char* name, uint8_t* destination,
                      uint32_t capacity)
{
    uint32_t size = 0;
    ArchiveReader reader{.archive = archive, .destination = destination, .sizeResult = &size};
    scanForEntry(reader, decoder, name, capacity);
    return size;
}

void extractEveryEntry(const Archive& archive, DecoderState& decoder, const EntrySink& sink)
{
    uint32_t size = 0;
    ArchiveReader reader{.archive = archive, .sizeResult = &size};
    if (!startWalk(reader, decoder))
        return;
    bool chainBroken = false;
    for (uint32_t index = 0; nextEntry(reader); ++index) {
        reader.destination = sink.destination(index, reader.fileHeader.unpackedSize);
        reader.entryFound = reader.destination != nullptr;
        size = 0;
        if (!chainBroken && !processEntry(reader, decoder))
            chainBroken = true;
        if (reader.entryFound)
            sink.extracted(index, size);
        packSeek(reader, reader.nextBlockPosition, 0);
    }
}

ArchiveWalk listEntries(const Archive& archive, ArchiveEntry* entries, uint32_t capacity)
{
    ArchiveWalk walk{};
    ArchiveReader reader{.archive = archive};
    if (!readArchiveStart(reader)) {
        walk.end = WalkEnd::noArchive;
        return walk;
    }
    const MainHeader& main = reader.mainHeader;
    const FileHeader& header = reader.fileHeader;
    walk.mainHeaderCrc = main.headerCrc;
    walk.mainBlockFlags = main.blockFlags;
    walk.mainHeaderSize = main.headerSize;
    packSeek(reader, static_cast<int32_t>(main.headerSize) - mainHeaderFixedSize, 1);
    while (findNextBlock(reader, fileBlock, true) != 0 && reader.stopType != subBlock) {
        if (walk.entryCount < capacity) {
            ArchiveEntry& entry = entries[walk.entryCount];
            std::memcpy(entry.name, reader.entryName, sizeof entry.name);
            entry.nameTooLong = !reader.entryNameWhole;
            entry.headerPosition = reader.blockStart;
            entry.headerCrc = header.headerCrc;
            entry.blockFlags = header.blockFlags;
            entry.headerSize = header.headerSize;
            entry.packedSize = header.packedSize;
            entry.unpackedSize = header.unpackedSize;
            entry.fileCrc = header.fileCrc;
            entry.unpackVersion = header.unpackVersion;
            entry.method = header.method;
        }
        ++walk.entryCount;
        packSeek(reader, reader.nextBlockPosition, 0);
    }
    walk.end = reader.walkEnd;
    walk.endPosition = reader.blockStart;
    return walk;
}

const char* archiveMarkerProblem(const Archive& archive)
{
    if (archive.size >= 4 && std::memcmp(archive.image, olderLayoutMarker, 4) == 0)
        return "it starts with the marker of the older archive layout, which is not read";
    if (archive.size < archiveMarkerSize + mainHeaderFixedSize)
        return "it is too short for an archive's marker block and main header";
    if (std::memcmp(archive.image + 4, archiveMarker + 4, 3) != 0)
        return "it has no archive marker after its 4-byte seed";
    return nullptr;
}
