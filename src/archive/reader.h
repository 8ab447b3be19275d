// Inside the archive reader: the block headers and the state of one extraction, shared by the entry walk
// and the decompressor. Not for use outside src/archive.
#pragma once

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

extern MainHeader mainHeader;
extern FileHeader fileHeader;    // the file entry last met
extern int32_t readPosition;
extern uint8_t* destination;
extern uint32_t* sizeResult;     // bytes written to destination so far
extern bool entryFound;          // the entry being processed is the requested one
extern uint32_t remainingPacked;
extern int32_t remainingOutput;
extern char entryName[260];      // the current entry's name (at most 259 bytes), zero-terminated

// Plain access to packImage at readPosition: reads stop at the image's end; seek mode 0 sets the
// position, mode 1 moves it, any other mode does nothing.
uint32_t packRead(uint8_t* buffer, uint32_t count);
void packSeek(int32_t offset, int mode);
int32_t packTell();

uint32_t readPacked(uint8_t* buffer, uint32_t count);  // the current entry's packed bytes
void extractStored();                                  // a stored entry, into destination
enum class DecodeResult {
    complete,
    overrun,  // the stream decodes past the entry's size: the pieces flushed before stay, the last is lost
    damaged,  // cut short, or continuing a solid stream that is not there: the entry yields 0
};

// A compressed entry, into destination while entryFound.
DecodeResult decompressEntry(uint8_t* window);
void startDecoderChain();  // a new walk begins: no entry's decoder state is there to continue
// Whether the decoder decodes runs of symbols between which no refill, flush or stop can fall without
// checking for them. Off, every symbol takes the careful loop; the tests compare the two.
extern bool decoderFastRuns;
