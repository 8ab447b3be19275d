// The two music streams, one per part of the demo; the playing track's position drives demoTime.
#pragma once

#include "assets/load_steps.h"
#include "clock/timeline_numbers.h"

#include <cstdint>
#include <mutex>

constexpr int32_t secondTrackCapacity = 1600000;

// Held by musicTick around its position query and store, and by the switch to part two from stopping the
// first track to resetting demoTime, so that no tick queries a freed stream or stores a stale position.
extern std::mutex musicLock;

void initMusic();
// The tracks as steps of the demo's start-up: part one's extracted into scratchBuffer, which it plays from,
// part two's into an arena block of its own. Each step's target is its stream's index.
inline constexpr LoadStep firstTrackStep = scratchEntryStep(firstTrackEntry, 0);
inline constexpr LoadStep secondTrackStep = blockEntryStep(secondTrackEntry, secondTrackCapacity, 1);
void createStream(int32_t index, const EntryBytes& track);  // from the bytes of the track step of index
void loadMusic();                  // both track steps, and both streams
void playMusic(int32_t index);     // 0: first track, anything else: second; from its beginning
void stopMusic();                  // stops output and frees the current stream
float musicPosition();             // bytes of decoded 16-bit audio played, in clock units
void musicTick();                  // demoTime = musicPosition()
