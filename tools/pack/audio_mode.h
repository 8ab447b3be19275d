// Multimedia mode for PCM WAV entries: which interleavings to try, and the coded deltas of each.
#pragma once

#include "archive/audio_predictor.h"

#include <cstdint>
#include <vector>

// The channel counts of multimedia mode worth trying for the content: the bytes of one frame for 8-bit
// data and for 16-bit data of up to two channels (one predictor per byte lane), the bytes of one sample
// for 16-bit data of more channels. Empty for anything but 8- or 16-bit PCM WAV of 1 to 4 channels.
std::vector<uint32_t> audioChannelChoices(const uint8_t* content, uint32_t size);

// Codes bytes through the predictor, channels interleaved from firstChannel on; moves state on.
void audioDeltas(AudioState& state, const uint8_t* bytes, uint32_t size, uint32_t channels, uint32_t firstChannel,
                 std::vector<uint8_t>& deltas);
