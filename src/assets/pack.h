// The data pack and the system's one random-number generator. loadPack reads the pack whole into the
// arena and descrambles it with a keystream from the generator, which then serves every random choice.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t unpackWindowSize = 1048576;

extern uint8_t* packImage;      // the descrambled archive image
extern uint32_t packSize;
extern uint8_t* unpackWindow;   // the decompressor's window
extern int32_t archiveHandle;   // nonzero once packImage is ready
extern uint32_t randomState;

void randomSeed(int32_t seed);
int32_t randomNext();           // 0..32767: the C standard's sample rand

// Reads the pack (a trailing dot of the name is dropped, as Windows does) into the arena and descrambles
// it. A pack that cannot be read, is shorter than 4 bytes or does not fit stops the program with a message.
void loadPack(const char* fileName);

// Where loadPack finds the pack, set by the program's entry before the start-up: named (a pack given on
// the command line), when not empty, is read in place of the file loadPack is given; otherwise installed,
// when not empty, is read where the working directory has no file of that name.
void setPackLocation(const std::string& named, const std::string& installed);

// Seeds the generator from bytes 0..3 and XORs the keystream over the bytes from offset 7 on. Scrambling
// and descrambling are the same operation.
void descramblePack(uint8_t* image, uint32_t size);

// Makes image (already descrambled) the archive that extractEntry reads, with window (unpackWindowSize
// bytes) for the decompressor. loadPack ends with it; the tools and tests call it on images of their own.
void attachPackImage(uint8_t* image, uint32_t size, uint8_t* window);
