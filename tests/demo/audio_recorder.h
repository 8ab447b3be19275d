// A recording stand-in for the audio layer: every call with its stream, and what the switch to part two
// must guarantee at that moment (the music lock held, the clock's interval).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct AudioCall {
    std::string name;
    uint32_t stream = 0;
    bool musicLockHeld = false;
    int32_t tickInterval = 0;
};

extern std::vector<AudioCall> audioCalls;  // every call but the position queries
extern std::vector<uint32_t> positionQueries;  // the stream of each query, in order

// While set, a position query waits inside the layer (as a slow device would) and then reports
// stalePosition bytes; queriesWaiting counts the queries that are waiting now.
extern std::atomic<bool> holdPositionQueries;
extern std::atomic<int> queriesWaiting;
extern uint32_t stalePosition;
