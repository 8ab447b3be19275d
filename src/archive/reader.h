// Inside the archive reader: the block headers and the state of one walk over an image, shared by the entry
// walk, the stored copy and the decompressor. Not for use outside src/archive.
#pragma once

#include "archive/archive.h"

#include <cstdint>

struct MainHeader {
    uint16_t headerCrc;
    uint8_t blockType;
    uint16_t blockFlags;   // 0x0008: solid archive
    uint16_t headerSize;
    uint16_t reserved1;
    uint32_t reserved2;
};

struct FileHeader {
    uint16_t headerCrc;
    uint8_t blockType;
    uint16_t blockFlags;   // 0x8000: packedSize present; 0x0010: continues the previous entry's decoder state
    uint16_t headerSize;
    uint32_t packedSize;
    uint32_t unpackedSize;
    uint8_t hostOs;
    uint32_t fileCrc;
    uint32_t fileTime;
    uint8_t unpackVersion;
    uint8_t method;        // '0': stored
    uint16_t nameSize;
    uint32_t attributes;
};

// One walk from the start of the image: where it reads, what it met last and, while extracting, where the
// requested entry goes.
struct ArchiveReader {
    Archive archive;
    int32_t readPosition = 0;
    MainHeader mainHeader{};
    FileHeader fileHeader{};       // the file entry last met
    char entryName[260] = {};      // the current entry's name (at most 259 bytes), zero-terminated
    bool entryNameWhole = false;   // the name was not cut to fit entryName
    uint8_t stopType = 0;          // blockType of the block at which the last search stopped
    int32_t blockStart = 0;
    int32_t nextBlockPosition = 0;
    WalkEnd walkEnd = WalkEnd::imageEnd;

    uint8_t* destination = nullptr;
    uint32_t* sizeResult = nullptr;  // bytes written to destination so far
    bool entryFound = false;         // the entry being processed is the requested one
    uint32_t remainingPacked = 0;
    int32_t remainingOutput = 0;
};

// Plain access to the image at readPosition: reads stop at the image's end; seek mode 0 sets the
// position, mode 1 moves it, any other mode does nothing.
uint32_t packRead(ArchiveReader& reader, uint8_t* buffer, uint32_t count);
void packSeek(ArchiveReader& reader, int32_t offset, int mode);
int32_t packTell(const ArchiveReader& reader);

// The current entry's packed bytes.
uint32_t readPacked(ArchiveReader& reader, uint8_t* buffer, uint32_t count);
void extractStored(ArchiveReader& reader);  // a stored entry, into destination

enum class DecodeResult {
    complete,
    overrun,  // the stream decodes past the entry's size: the pieces flushed before stay, the last is lost
    damaged,  // cut short, or continuing a solid stream that is not there: the entry yields 0
};

// A compressed entry, into destination while entryFound.
DecodeResult decompressEntry(ArchiveReader& reader, DecoderState& decoder);
void startDecoderChain(DecoderState& decoder);  // a new walk begins: no entry's state is there to continue
