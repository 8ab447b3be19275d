// A data pack file made in the test, for the start-up, which reads its pack from the working directory.
#pragma once

#include "writer.h"

#include <vector>

// Writes the entries, stored, as the data pack "data" of a fresh folder, and makes that folder the
// working directory, where the demo looks for its pack.
void installTestPack(const std::vector<PackEntry>& entries);
void removeTestPack();  // once the pack is loaded: it lives in memory from then on

// Bytes that the audio stand-in takes for an MP3.
std::vector<uint8_t> mp3Lookalike(uint8_t fill);
