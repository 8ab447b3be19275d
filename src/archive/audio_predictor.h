// The adaptive linear predictor of multimedia mode. The decoder turns each coded delta into a byte, the
// encoder each byte into its delta; both run the same steps, so their states stay equal byte for byte.
#pragma once

#include <cstdint>

struct AudioChannelState {
    int32_t weights[5];
    int32_t deltas[4];
    int32_t lastDelta;
    uint32_t errorSums[11];
    uint32_t byteCount;
    int32_t lastByte;   // the channel's previous output byte
};

struct AudioState {
    AudioChannelState channels[4];
    int32_t channelDelta;  // the last delta of any channel
};

// The byte that the channel's next delta s turns into.
uint8_t predictAudioByte(AudioState& state, uint32_t channel, uint8_t s);
// The delta that codes the channel's next byte; the state moves on as predictAudioByte would.
uint8_t audioDelta(AudioState& state, uint32_t channel, uint8_t byte);
