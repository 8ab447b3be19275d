#include "assets/arena.h"

uint8_t* scratchBuffer = nullptr;

void initArena(int32_t) {}

uint8_t* arenaAlloc(int32_t, const char*) { return nullptr; }

void arenaUndoLast() {}

int64_t arenaFree() { return 0; }
