// A data pack made in the test: the entries go through the pack writer (stored) and become the data pack
// that extractEntry(name, ...) reads, in a fresh arena.
#pragma once

#include "writer.h"

#include <cstdint>
#include <vector>

constexpr int32_t testArenaSize = 8000000;

// Replaces the arena and the data pack; blocks of the earlier ones must no longer be in use.
void useTestPack(const std::vector<PackEntry>& entries, int32_t arenaSize = testArenaSize);
