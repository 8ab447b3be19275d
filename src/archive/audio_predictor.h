// The adaptive linear predictor of multimedia mode. The decoder turns each coded delta into a byte, the
// encoder each byte into its delta; both run the same steps, so their states stay equal byte for byte.
// Inline, since the decoder runs it for every byte of multimedia mode.
#pragma once

#include <cstdint>
#include <cstdlib>

// Every 32 bytes of a channel, eleven sums of errors decide a weight change. The bytes' terms are kept
// as they come and summed only then, eight at a time.
constexpr uint32_t audioAdaptPeriod = 32;

struct AudioChannelState {
    int32_t weights[5];
    int32_t deltas[4];
    int32_t lastDelta;
    uint32_t byteCount;
    int32_t lastByte;  // the channel's previous output byte
    // Since the last multiple of 32 bytes: each byte's delta times 8, then the four deltas and the channel
    // delta it is scored against.
    alignas(16) int16_t terms[6][audioAdaptPeriod];
};

struct AudioState {
    AudioChannelState channels[4];
    int32_t channelDelta;  // the last delta of any channel
};

// Moves the channel's deltas on and returns its prediction of the next byte.
[[gnu::always_inline]] inline uint8_t audioPrediction(AudioChannelState& v, int32_t channelDelta)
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

// The eleven error sums of the last 32 bytes: |d|, then |d - t| and |d + t| for each of the five terms.
// Every term of one byte stays below 1,280, so 16-bit lanes hold the sum of four bytes exactly.
inline void audioErrorSums(const AudioChannelState& v, uint32_t sums[11])
{
    typedef int16_t Lanes __attribute__((vector_size(16)));
    auto magnitude = [](Lanes x) { return x > 0 ? x : -x; };
    Lanes acc[11] = {};
    for (uint32_t j = 0; j < audioAdaptPeriod; j += 8) {
        Lanes d, t;
        __builtin_memcpy(&d, &v.terms[0][j], sizeof d);
        acc[0] += magnitude(d);
        for (int k = 1; k <= 5; ++k) {
            __builtin_memcpy(&t, &v.terms[k][j], sizeof t);
            acc[2 * k - 1] += magnitude(d - t);
            acc[2 * k] += magnitude(d + t);
        }
    }
    for (int k = 0; k < 11; ++k) {
        sums[k] = 0;
        for (int lane = 0; lane < 8; ++lane)
            sums[k] += uint16_t(acc[k][lane]);
    }
}

// Keeps the byte's terms and, every 32 bytes, changes the weight whose change would have erred least.
[[gnu::always_inline]] inline void adaptAudioWeights(AudioChannelState& v, int32_t& channelDelta, uint8_t s, uint8_t output)
{
    uint32_t j = (v.byteCount - 1) % audioAdaptPeriod;
    v.terms[0][j] = int16_t(int32_t(int8_t(s)) * 8);
    v.terms[1][j] = int16_t(v.deltas[0]);
    v.terms[2][j] = int16_t(v.deltas[1]);
    v.terms[3][j] = int16_t(v.deltas[2]);
    v.terms[4][j] = int16_t(v.deltas[3]);
    v.terms[5][j] = int16_t(channelDelta);

    v.lastDelta = int8_t(uint8_t(output - v.lastByte));
    channelDelta = v.lastDelta;
    v.lastByte = output;

    if (v.byteCount % audioAdaptPeriod != 0)
        return;
    uint32_t sums[11];
    audioErrorSums(v, sums);
    int best = 0;
    for (int k = 1; k < 11; ++k)
        if (sums[k] < sums[best])
            best = k;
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

// The byte that the channel's next delta s turns into.
[[gnu::always_inline]] inline uint8_t predictAudioByte(AudioState& state, uint32_t channel, uint8_t s)
{
    AudioChannelState& v = state.channels[channel];
    uint8_t output = uint8_t(audioPrediction(v, state.channelDelta) - s);
    adaptAudioWeights(v, state.channelDelta, s, output);
    return output;
}

// The delta that codes the channel's next byte; the state moves on as predictAudioByte would.
inline uint8_t audioDelta(AudioState& state, uint32_t channel, uint8_t byte)
{
    AudioChannelState& v = state.channels[channel];
    uint8_t s = uint8_t(audioPrediction(v, state.channelDelta) - byte);
    adaptAudioWeights(v, state.channelDelta, s, byte);
    return s;
}
