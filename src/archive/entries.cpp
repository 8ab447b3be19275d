// The entry walk: from the start of the image, block by block, to the file entry of the requested name.
// No directory is kept and no checksum is verified; every extraction walks again from the start.
#include "archive/archive.h"
#include "archive/reader.h"

#include "assets/pack.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstring>

MainHeader mainHeader;
FileHeader fileHeader;
uint8_t* destination = nullptr;
uint32_t* sizeResult = nullptr;
bool entryFound = false;
int32_t remainingOutput = 0;
char entryName[260];

constexpr uint8_t mainBlock = 0x73;
constexpr uint8_t fileBlock = 0x74;
constexpr uint8_t subBlock = 0x77;
constexpr uint16_t solidArchive = 0x0008;
constexpr uint16_t hasAddedSize = 0x8000;
constexpr uint32_t longestName = 259;
constexpr int32_t mainHeaderFixedSize = 13;
constexpr int32_t fileHeaderFixedSize = 32;

static uint8_t stopType = 0;
static int32_t blockStart = 0;
static int32_t nextBlockPosition = 0;
static WalkEnd walkEnd = WalkEnd::imageEnd;
static bool entryNameWhole = false;

static uint16_t read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

static uint32_t read32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A header cut short by the end of the image reads as zeros where its bytes are missing.
static uint32_t readBlockHeader(uint8_t type)
{
    uint8_t bytes[fileHeaderFixedSize] = {};
    if (type == mainBlock) {
        uint32_t n = packRead(bytes, mainHeaderFixedSize);
        mainHeader = {read16(bytes), bytes[2], read16(bytes + 3), read16(bytes + 5), read16(bytes + 7),
                      read32(bytes + 9)};
        return n;
    }
    if (type == fileBlock) {
        uint32_t n = packRead(bytes, fileHeaderFixedSize);
        fileHeader = {read16(bytes),      bytes[2],      read16(bytes + 3),  read16(bytes + 5),
                      read32(bytes + 7),  read32(bytes + 11), bytes[15],     read32(bytes + 16),
                      read32(bytes + 20), bytes[24],     bytes[25],          read16(bytes + 26),
                      read32(bytes + 28)};
        return n;
    }
    return 0;
}

// The marker block is not compared with the format's signature: in a data pack its first four bytes hold
// the scramble seed. The older layout's signature there means an archive this reader cannot read.
static bool readArchiveStart()
{
    uint8_t marker[7];
    if (packRead(marker, 7) < 7 || std::memcmp(marker, "RE~^", 4) == 0)
        return false;
    return readBlockHeader(mainBlock) >= mainHeaderFixedSize;
}

// Walks to the next block of the wanted type (or a subblock); for a file entry it also reads the name, so
// the position ends past it. Returns 0 at the image's end or at a broken block.
static uint32_t findNextBlock(uint8_t wanted, bool subblocksEnd)
{
    uint32_t n;
    for (;;) {
        blockStart = packTell();
        n = readBlockHeader(fileBlock);
        if (n == 0) {
            walkEnd = WalkEnd::imageEnd;
            return 0;
        }
        if (fileHeader.headerSize < 7) {
            walkEnd = WalkEnd::brokenBlock;
            return 0;
        }
        uint32_t next = static_cast<uint32_t>(blockStart) + fileHeader.headerSize;
        if (fileHeader.blockFlags & hasAddedSize)
            next += fileHeader.packedSize;
        nextBlockPosition = static_cast<int32_t>(next);
        if (nextBlockPosition <= blockStart) {
            walkEnd = WalkEnd::brokenBlock;
            return 0;
        }
        if (fileHeader.blockType == wanted || (subblocksEnd && fileHeader.blockType == subBlock))
            break;
        packSeek(nextBlockPosition, 0);
    }
    stopType = fileHeader.blockType;
    if (stopType != fileBlock) {
        walkEnd = WalkEnd::subblock;
        return n;
    }
    uint32_t nameLength = fileHeader.nameSize < longestName ? fileHeader.nameSize : longestName;
    std::memset(entryName, 0, sizeof entryName);
    packRead(reinterpret_cast<uint8_t*>(entryName), nameLength);
    entryNameWhole = fileHeader.nameSize <= longestName;
    return n + nameLength;
}

// The entry's data follows its name, unless the header is longer than its fixed part and name (further
// fields such as extended times): then the data starts where the header says it ends. A name too long to
// hold is skipped whole, so the data is found there too.
static void seekEntryData()
{
    int64_t afterName = static_cast<int64_t>(blockStart) + fileHeaderFixedSize + fileHeader.nameSize;
    int64_t afterHeader = static_cast<int64_t>(blockStart) + fileHeader.headerSize;
    int64_t dataStart = afterHeader > afterName ? afterHeader : afterName;
    if (dataStart > INT32_MAX)
        dataStart = INT32_MAX;
    packSeek(static_cast<int32_t>(dataStart), 0);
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

static bool versionSupported()
{
    return fileHeader.unpackVersion >= 13 && fileHeader.unpackVersion <= 20;
}

static void refuseOversized(uint32_t capacity)
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "the entry '%s' is %u bytes, more than the %u bytes it is extracted into; it is not extracted",
                  entryName, fileHeader.unpackedSize, capacity);
    showMessage("afterglow", text);
}

static void refuseDamaged()
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "the entry '%s' is damaged: its compressed data does not decode to its %u bytes; it is not extracted",
                  entryName, fileHeader.unpackedSize);
    showMessage("afterglow", text);
}

// The bytes before the piece that would have crossed the entry's size are kept, as the format's readers
// keep them; the message says the entry came out short.
static void reportOverrun()
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "the entry '%s' is damaged: its compressed data decodes past its %u bytes; only the first %u "
                  "are extracted",
                  entryName, fileHeader.unpackedSize, *sizeResult);
    showMessage("afterglow", text);
}

static void scanForEntry(uint8_t* target, uint32_t* size, const char* name, uint32_t capacity)
{
    readPosition = 0;
    entryFound = false;
    startDecoderChain();
    destination = target;
    sizeResult = size;
    if (!readArchiveStart())
        return;
    // Taken as a signed difference: a main header shorter than its fixed part moves the position back.
    packSeek(static_cast<int32_t>(mainHeader.headerSize) - mainHeaderFixedSize, 1);
    for (;;) {
        if (findNextBlock(fileBlock, true) == 0 || stopType == subBlock)
            return;
        seekEntryData();
        entryFound = entryNameWhole && namesEqual(name, entryName);
        if (entryFound) {
            *sizeResult = 0;
            if (!destination)
                return;
            if (fileHeader.unpackedSize > capacity) {
                refuseOversized(capacity);
                return;
            }
        }
        if (entryFound || (mainHeader.blockFlags & solidArchive)) {
            if (!versionSupported())
                return;
            remainingPacked = fileHeader.packedSize;
            remainingOutput = static_cast<int32_t>(fileHeader.unpackedSize);
            // A stored entry takes no part in a solid stream's decoder state, so one that is not
            // requested is passed over.
            if (fileHeader.method == '0') {
                if (entryFound)
                    extractStored();
            } else {
                DecodeResult result = decompressEntry(unpackWindow);
                if (entryFound && result == DecodeResult::damaged)
                    refuseDamaged();
                else if (entryFound && result == DecodeResult::overrun)
                    reportOverrun();
            }
        }
        packSeek(nextBlockPosition, 0);
        if (entryFound)
            return;
    }
}

uint32_t extractEntry(const char* name, uint8_t* target, uint32_t capacity)
{
    uint32_t size = 0;
    scanForEntry(target, &size, name, capacity);
    return size;
}

ArchiveWalk listEntries(ArchiveEntry* entries, uint32_t capacity)
{
    ArchiveWalk walk{};
    readPosition = 0;
    entryFound = false;
    if (!readArchiveStart()) {
        walk.end = WalkEnd::noArchive;
        return walk;
    }
    walk.mainHeaderCrc = mainHeader.headerCrc;
    walk.mainBlockFlags = mainHeader.blockFlags;
    walk.mainHeaderSize = mainHeader.headerSize;
    packSeek(static_cast<int32_t>(mainHeader.headerSize) - mainHeaderFixedSize, 1);
    while (findNextBlock(fileBlock, true) != 0 && stopType != subBlock) {
        if (walk.entryCount < capacity) {
            ArchiveEntry& entry = entries[walk.entryCount];
            std::memcpy(entry.name, entryName, sizeof entry.name);
            entry.nameTooLong = !entryNameWhole;
            entry.headerPosition = blockStart;
            entry.headerCrc = fileHeader.headerCrc;
            entry.blockFlags = fileHeader.blockFlags;
            entry.headerSize = fileHeader.headerSize;
            entry.packedSize = fileHeader.packedSize;
            entry.unpackedSize = fileHeader.unpackedSize;
            entry.fileCrc = fileHeader.fileCrc;
            entry.unpackVersion = fileHeader.unpackVersion;
            entry.method = fileHeader.method;
        }
        ++walk.entryCount;
        packSeek(nextBlockPosition, 0);
    }
    walk.end = walkEnd;
    walk.endPosition = blockStart;
    return walk;
}
