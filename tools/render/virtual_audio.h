// The renderer's audio layer: streams are never played; the layer keeps each track's bytes and format so
// that the renderer can time each part by its track and put the tracks under the video.
#pragma once

#include "platform/mp3.h"

#include <cstdint>

struct VirtualTrack {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    bool playable = false;  // an MP3 that decodes
    Mp3Info info;
};

// The tracks in the order their streams were made: 0 is part one's, 1 part two's.
const VirtualTrack* virtualTrack(int index);
