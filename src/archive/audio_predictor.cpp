#include "archive/audio_predictor.h"

#include <cstdlib>

// Moves the channel's deltas on and returns its prediction of the next byte.
static uint8_t predictNext(AudioChannelState& v, int32_t channelDelta)
{
    v.byteCount += 1;
    v.deltas[3] = v.deltas[2];
    v.deltas[2] = v.deltas[1];
    v.deltas[1] = v.lastDelta - v.deltas[0];
    v.deltas[0] = v.lastDelta;
    // Unsigned sums wrap as 32-bit two's-complement arithmetic does, without overflow being undefined.
    uint32_t p = 8u * uint32_t(v.lastByte) + uint32_t(v.weights[0] * v.deltas[0]) +
                 uint32_t(v.weights[1] * v.deltas[1]) + uint32_t(v.weights[2] * v.deltas[2]) +
                 uint32_t(v.weights[3] * v.deltas[3]) + uint32_t(v.weights[4] * channelDelta);
    return uint8_t(int32_t(p) >> 3);
}

// Scores every weight change against the delta just coded and, every 32 bytes, takes the best one.
static void learn(AudioChannelState& v, int32_t& channelDelta, uint8_t s, uint8_t output)
{
    int32_t d = int32_t(int8_t(s)) * 8;
    uint32_t* e = v.errorSums;
    e[0] += uint32_t(std::abs(d));
    e[1] += uint32_t(std::abs(d - v.deltas[0]));
    e[2] += uint32_t(std::abs(d + v.deltas[0]));
    e[3] += uint32_t(std::abs(d - v.deltas[1]));
    e[4] += uint32_t(std::abs(d + v.deltas[1]));
    e[5] += uint32_t(std::abs(d - v.deltas[2]));
    e[6] += uint32_t(std::abs(d + v.deltas[2]));
    e[7] += uint32_t(std::abs(d - v.deltas[3]));
    e[8] += uint32_t(std::abs(d + v.deltas[3]));
    e[9] += uint32_t(std::abs(d - channelDelta));
    e[10] += uint32_t(std::abs(d + channelDelta));

    v.lastDelta = int8_t(uint8_t(output - v.lastByte));
    channelDelta = v.lastDelta;
    v.lastByte = output;

    if (v.byteCount % 32 != 0)
        return;
    int best = 0;
    for (int k = 1; k < 11; ++k)
        if (e[k] < e[best])
            best = k;
    for (int k = 0; k < 11; ++k)
        e[k] = 0;
    if (best == 0)
        return;
    int32_t& weight = v.weights[(best - 1) / 2];
    if (best % 2 == 1) {
        if (weight >= -16)
            weight -= 1;
    } else if (weight < 16) {
        weight += 1;
    }
}

uint8_t predictAudioByte(AudioState& state, uint32_t channel, uint8_t s)
{
    AudioChannelState& v = state.channels[channel];
    uint8_t output = uint8_t(predictNext(v, state.channelDelta) - s);
    learn(v, state.channelDelta, s, output);
    return output;
}

uint8_t audioDelta(AudioState& state, uint32_t channel, uint8_t byte)
{
    AudioChannelState& v = state.channels[channel];
    uint8_t s = uint8_t(predictNext(v, state.channelDelta) - byte);
    learn(v, state.channelDelta, s, byte);
    return s;
}
