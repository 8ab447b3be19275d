// The adaptive linear predictor of multimedia mode. The decoder turns each coded delta into a byte, the
// encoder each byte into its delta; both run the same steps, so their states stay equal byte for byte.
// Inline, since the decoder runs it for every byte of multimedia mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Every 32 bytes of a channel, eleven sums of errors decide a weight change. The bytes' terms are kept
// as they come and summed only then, many at a time.
constexpr uint32_t audioAdaptPeriod = 32;

// A channel's predictor. The terms of its error sums live apart, in AudioTerms, so that a decoding run
// can hold these few numbers in registers.
struct AudioChannelState {
    int32_t weights[5];
    int32_t deltas[4];
    int32_t lastDelta;
    uint32_t byteCount;
    int32_t lastByte;  // the channel's previous output byte
};

// What the error sums need of each byte since the channel's last multiple of 32 bytes: its coded delta,
// the deltas it is scored against and the channel delta before it. Since the deltas move on one place a
// byte, deltas[2] and deltas[3] are the deltas[1] of one and two bytes before, so only deltas[1] is kept,
// behind the two of the period before.
struct AudioTerms {
    int8_t symbols[audioAdaptPeriod];
    alignas(16) int16_t lastDeltas[audioAdaptPeriod];  // deltas[0]
    alignas(16) int16_t channelDeltas[audioAdaptPeriod];
    alignas(16) int16_t steps[2 + audioAdaptPeriod];    // deltas[1]
};

struct AudioState {
    AudioChannelState channels[4];
    AudioTerms terms[4];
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

// The index of the smallest of the eleven error sums of the period just ended, the lowest index on a tie:
// |d|, then |d - t| and |d + t| for each of the five terms, where d is the coded delta times 8. The steps
// of the next period start with the last two of this one.
int bestAudioSum(AudioTerms& t);

// Whether bestAudioSum sums through 32-byte vectors; on at start where the processor has AVX2. The tests
// turn it off to check the 16-byte sums too.
extern bool audioWideSums;

// Keeps the terms of the byte at place j of the period: its delta s, the deltas[0] and deltas[1] it was
// predicted with and channelDelta as it was before the byte.
[[gnu::always_inline]] inline void keepAudioTerms(AudioTerms& t, size_t j, uint8_t s, int32_t delta0, int32_t delta1,
                                                  int32_t channelDelta)
{
    t.symbols[j] = int8_t(s);
    t.lastDeltas[j] = int16_t(delta0);
    t.steps[2 + j] = int16_t(delta1);
    t.channelDeltas[j] = int16_t(channelDelta);
}

// Sum 2i + 1 lowers weight i, sum 2i + 2 raises it, within -17..16; sum 0 changes nothing.
[[gnu::always_inline]] inline void changeAudioWeight(int32_t weights[5], int best)
{
    if (best == 0)
        return;
    int32_t& weight = weights[(best - 1) / 2];
    weight += best % 2 == 0 ? int32_t(weight < 16) : -int32_t(weight >= -16);
}

// The rest of a byte's step once its output is known; every 32 bytes, the weight whose change would have
// erred least changes.
[[gnu::always_inline]] inline void finishAudioByte(AudioChannelState& v, AudioTerms& t, int32_t& channelDelta,
                                                   uint8_t s, uint8_t output)
{
    keepAudioTerms(t, (v.byteCount - 1) % audioAdaptPeriod, s, v.deltas[0], v.deltas[1], channelDelta);
    v.lastDelta = int8_t(uint8_t(output - v.lastByte));
    channelDelta = v.lastDelta;
    v.lastByte = output;
    if (v.byteCount % audioAdaptPeriod == 0)
        changeAudioWeight(v.weights, bestAudioSum(t));
}

// Keeps the compiler from reordering a sum across it.
#if defined(__has_builtin)
#if __has_builtin(__builtin_assoc_barrier)
#define audioAssocBarrier(x) __builtin_assoc_barrier(x)
#endif
#endif
#ifndef audioAssocBarrier
#define audioAssocBarrier(x) (x)
#endif

// What a run that counts places for all channels at once keeps of a channel in registers. The older deltas,
// deltas[1] and deltas[2] of the channel's state, are read back from the steps of its terms, where every
// byte leaves its deltas[1] anyway.
struct AudioRunChannel {
    int32_t lastByte;
    int32_t lastDelta;
    int32_t deltaBefore;  // deltas[0]
};

inline AudioRunChannel startAudioRun(const AudioChannelState& v, AudioTerms& t, size_t j)
{
    t.steps[1 + j] = int16_t(v.deltas[1]);
    t.steps[j] = int16_t(v.deltas[2]);
    return {v.lastByte, v.lastDelta, v.deltas[0]};
}

// The channel's state once its run stops at place j. Its deltas[3] is left as it was: the next byte
// replaces it before reading it.
inline void endAudioRun(const AudioRunChannel& c, AudioChannelState& v, const AudioTerms& t, size_t j)
{
    v.lastByte = c.lastByte;
    v.lastDelta = c.lastDelta;
    v.deltas[0] = c.deltaBefore;
    v.deltas[1] = t.steps[1 + j];
    v.deltas[2] = t.steps[j];
}

// The byte that the channel's next delta s turns into at place j of the period, as predictAudioByte
// makes it; the byte count and the weight change at the period's end are left to the caller.
[[gnu::always_inline]] inline uint8_t predictAudioRunByte(AudioRunChannel& c, const int32_t weights[5], AudioTerms& t,
                                                          int32_t& channelDelta, uint8_t s, size_t j)
{
    int32_t d1 = c.lastDelta - c.deltaBefore, d2 = t.steps[1 + j], d3 = t.steps[j];
    // The channel delta comes last, from the byte just before: added last, it has one addition to wait for.
    uint32_t own = 8u * uint32_t(c.lastByte) + uint32_t(weights[0] * c.lastDelta) + uint32_t(weights[1] * d1) +
                   uint32_t(weights[2] * d2) + uint32_t(weights[3] * d3);
    uint32_t p = audioAssocBarrier(own) + uint32_t(weights[4] * channelDelta);
    uint8_t output = uint8_t(uint8_t(int32_t(p) >> 3) - s);
    keepAudioTerms(t, j, s, c.lastDelta, d1, channelDelta);
    c.deltaBefore = c.lastDelta;
    c.lastDelta = int8_t(uint8_t(output - c.lastByte));
    channelDelta = c.lastDelta;
    c.lastByte = output;
    return output;
}

// The byte that the channel's next delta s turns into.
[[gnu::always_inline]] inline uint8_t predictAudioByte(AudioChannelState& v, AudioTerms& t, int32_t& channelDelta,
                                                       uint8_t s)
{
    uint8_t output = uint8_t(audioPrediction(v, channelDelta) - s);
    finishAudioByte(v, t, channelDelta, s, output);
    return output;
}

[[gnu::always_inline]] inline uint8_t predictAudioByte(AudioState& state, uint32_t channel, uint8_t s)
{
    return predictAudioByte(state.channels[channel], state.terms[channel], state.channelDelta, s);
}

// The delta that codes the channel's next byte; the state moves on as predictAudioByte would.
inline uint8_t audioDelta(AudioState& state, uint32_t channel, uint8_t byte)
{
    AudioChannelState& v = state.channels[channel];
    uint8_t s = uint8_t(audioPrediction(v, state.channelDelta) - byte);
    finishAudioByte(v, state.terms[channel], state.channelDelta, s, byte);
    return s;
}
