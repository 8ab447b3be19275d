// The two music streams, one per part of the demo; the playing track's position drives demoTime.
#pragma once

#include "clock/timeline_numbers.h"

#include <cstdint>
#include <mutex>

constexpr int32_t secondTrackCapacity = 1600000;

// Held by musicTick around its position query and store, and by the switch to part two from stopping the
// first track to resetting demoTime, so that no tick queries a freed stream or stores a stale position.
extern std::mutex musicLock;

void initMusic();
void loadMusic();                  // extracts both tracks and creates both streams
// loadMusic's steps, for a start-up that extracts the tracks ahead on another thread: the first track into
// scratchBuffer, the second into its arena block, and each track's stream after its extraction.
struct TrackBytes {
    const uint8_t* bytes;
    uint32_t size;
};
TrackBytes extractFirstTrack();
TrackBytes extractSecondTrack();
void createFirstStream(const TrackBytes& track);
void createSecondStream(const TrackBytes& track);
void playMusic(int32_t index);     // 0: first track, anything else: second; from its beginning
void stopMusic();                  // stops output and frees the current stream
float musicPosition();             // bytes of decoded 16-bit audio played, in clock units
void musicTick();                  // demoTime = musicPosition()
