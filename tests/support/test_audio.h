// A stand-in for the audio layer (platform/audio.h) in unit tests: no device and no decoding. Bytes that
// begin like an MP3 (an ID3 tag or a frame sync) make a stream; the test sets each stream's position, and
// every call is kept in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct TestAudioStream {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    bool playing = false;
    bool freed = false;
    std::atomic<uint32_t> position{0};  // read on the clock thread
};

constexpr int testAudioStreamCapacity = 8;

struct TestAudio {
    bool outputOpen = false;
    bool outputRunning = false;
    int streamCount = 0;
    TestAudioStream streams[testAudioStreamCapacity];  // stream handle k is streams[k - 1]
    std::vector<std::string> calls;  // "open", "create 1", "start", "play 1", "stop", "free 1", in order
    // Called with each of those as it is made, and with "position 1" and so on for each position query,
    // which may come from another thread; a test can look at the moment of the call, or hold it there.
    void (*hook)(const std::string& call) = nullptr;
};

extern TestAudio testAudio;

void resetTestAudio();
