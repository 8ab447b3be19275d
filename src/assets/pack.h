// The data pack and the system's one random-number generator. loadPack reads the pack whole into the
// arena and descrambles it with a keystream from the generator, which then serves every random choice.
#pragma once

#include <cstdint>
#include <string>

struct Archive;
struct ArenaCount;

extern uint32_t randomState;

void randomSeed(int32_t seed);
int32_t randomNext();           // 0..32767: the C standard's sample rand

// Reads the pack file at path into the arena after the decompressor's window, descrambles it and makes it
// the archive that extractEntry(name, ...) reads. A pack that cannot be read, is shorter than 4 bytes, does
// not fit or holds no archive with a file entry stops the program with a message.
void loadPack(const char* path);
// loadPack's checks, each the message it stops with or "": a pack file of fileSize bytes for an arena with
// arenaLeft bytes left after the window; the archive in it once descrambled.
std::string packSizeProblem(const std::string& path, int64_t fileSize, int64_t arenaLeft);
std::string packArchiveProblem(const std::string& path, const Archive& pack);
// loadPack counted for a pack that is already in memory, descrambled: its blocks and its checks.
void countPack(ArenaCount& arena, const std::string& path, const Archive& pack);

// Seeds the generator from bytes 0..3 and XORs the keystream over the bytes from offset 7 on. Scrambling
// and descrambling are the same operation.
void descramblePack(uint8_t* image, uint32_t size);
