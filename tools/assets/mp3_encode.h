// MP3 encoding with libmp3lame: constant bit rate, joint stereo, with the encoder's info frame at the
// start so that decoders can trim its delay and padding and play exactly the samples given.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> encodeMp3(const std::vector<int16_t>& interleavedStereo, int sampleRate, int kilobitsPerSecond);
