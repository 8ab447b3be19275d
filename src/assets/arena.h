// The memory arena: one block reserved at start-up from which all asset memory is bumped, never freed but
// for the most recent block; and scratchBuffer, the separate block that every extraction goes through.
#pragma once

#include <cstdint>
#include <string>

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

// The arena's bookkeeping without its memory. The program's arena keeps one; a start-up counted without
// being run (afterglow-pack verify --demo) keeps another, which counts on past the end, so that it tells
// what the start-up would need and the message it would stop with where it does not fit.
struct ArenaCount {
    int64_t size = 0;        // bytes the arena holds
    int64_t used = 0;        // bytes taken; past size only in a count
    int64_t peak = 0;        // the most taken at any one time
    int64_t lastSize = 0;    // the latest block's bytes
    int64_t lastAt = -1;     // where the latest block starts; -1 once it is given back
    std::string stop;        // a count's first message that would stop the program; empty while none
};
ArenaCount arenaCountOf(int32_t size);  // an empty arena of that size, as initArena reserves it
// Why a block of size bytes for what does not fit, in the words the program stops with; "" when it fits.
std::string arenaRefusal(const ArenaCount& arena, int64_t size, const char* what);
// Takes a block in the count and returns where it starts; one that does not fit is counted all the same,
// its refusal kept as the count's stop unless an earlier one is.
int64_t countBlock(ArenaCount& arena, int64_t size, const char* what);
// Gives back the block at at, as arenaUndoLast does: false, and nothing moves, unless it is the latest.
bool countGiveBack(ArenaCount& arena, int64_t at);
void countStop(ArenaCount& arena, const std::string& why);  // keeps why as the stop unless one is kept

// Extracts the entry into scratchBuffer and returns its size. While a track plays from scratchBuffer the
// extraction is refused with a message that names both, and the size is 0.
uint32_t extractToScratch(const char* name);
// holder (the first track) plays from scratchBuffer until releaseScratchBuffer; a new arena frees it too.
void holdScratchBuffer(const char* holder);
void releaseScratchBuffer();
