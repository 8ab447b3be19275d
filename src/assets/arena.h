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
void arenaUndoLast();           // gives back the block of the most recent arenaAlloc
int64_t arenaFree();            // bytes still free in the arena
