// A recording stand-in for the sound library's six entries: every call with its arguments, in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SoundCall {
    std::string entry;          // "version", "init", "playSample", "loadSample", "loadSong", "playSong"
    std::vector<int64_t> args;  // the numeric arguments; a data pointer is left out
    std::vector<uint8_t> data;  // loads: the bytes passed, as they were during the call
};

extern std::vector<SoundCall> soundCalls;

// Points the game's six entries at the stand-in and forgets earlier calls. Sample loads return 101, 102,
// ... in order, song loads 201, 202, ...
void installSoundRecorder();
std::vector<SoundCall> soundCallsOf(const std::string& entry);
