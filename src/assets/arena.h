// The memory arena: one block reserved at start-up from which all asset memory is bumped, never freed but
// for the most recent block; and scratchBuffer, the separate block that every extraction goes through.
#pragma once

#include <cstdint>

constexpr int32_t scratchBufferSize = 3000000;

extern uint8_t* scratchBuffer;  // holds only the latest extraction

void initArena(int32_t size);   // reserves the arena of that size and scratchBuffer; once per run
// Returns the next size bytes of the arena. A request that does not fit stops the program with a message
// that names what (the entry or use the block is for).
uint8_t* arenaAlloc(int32_t size, const char* what);
// Gives block back, which must be the one the most recent arenaAlloc returned and not given back yet;
// any other is refused with a message and stays taken, so that no block in use is handed out again.
void arenaUndoLast(const uint8_t* block);
int64_t arenaFree();            // bytes still free in the arena

// Extracts the entry into scratchBuffer and returns its size. While a track plays from scratchBuffer the
// extraction is refused with a message that names both, and the size is 0.
uint32_t extractToScratch(const char* name);
// holder (the first track) plays from scratchBuffer until releaseScratchBuffer; a new arena frees it too.
void holdScratchBuffer(const char* holder);
void releaseScratchBuffer();
