// The adaptive linear predictor of multimedia mode. The decoder turns each coded delta into a byte, the
// encoder each byte into its delta; both run the same steps, so their states stay equal byte for byte.
// Inline, since the decoder runs it for every byte of multimedia mode.
#pragma once

#include <cstdint>
#include <cstdlib>

// Every 32 bytes of a channel, eleven sums of errors decide a weight change. The bytes' terms are kept
// as they come and summed only then, eight at a time.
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

// Moves the channel's deltas on and returns its prediction of the next byte, leaving the byte count to
// the caller.
[[gnu::always_inline]] inline uint8_t uncountedAudioPrediction(AudioChannelState& v, int32_t channelDelta)
{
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

// Moves the channel's deltas on and returns its prediction of the next byte.
[[gnu::always_inline]] inline uint8_t audioPrediction(AudioChannelState& v, int32_t channelDelta)
{
    v.byteCount += 1;
    return uncountedAudioPrediction(v, channelDelta);
}

namespace audioLanes {

typedef uint16_t Lanes __attribute__((vector_size(16)));
typedef uint32_t Pairs __attribute__((vector_size(16)));
typedef uint64_t Quads __attribute__((vector_size(16)));

inline Lanes magnitude(Lanes x)
{
    typedef int16_t Signed __attribute__((vector_size(16)));
    Signed value = Signed(x), negated = -value;
    return Lanes(value > negated ? value : negated);
}

// Adds the lanes of a and b in interleaved pairs of 16, 32 and 64 bits: three such steps take eight
// vectors to one that holds the sum of each.
inline Lanes addHalves16(Lanes a, Lanes b)
{
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11) +
           __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}

inline Lanes addHalves32(Lanes a, Lanes b)
{
    Pairs x = Pairs(a), y = Pairs(b);
    return Lanes(__builtin_shufflevector(x, y, 0, 4, 1, 5)) + Lanes(__builtin_shufflevector(x, y, 2, 6, 3, 7));
}

inline Lanes addHalves64(Lanes a, Lanes b)
{
    Quads x = Quads(a), y = Quads(b);
    return Lanes(__builtin_shufflevector(x, y, 0, 2)) + Lanes(__builtin_shufflevector(x, y, 1, 3));
}

// Lane k of the result is the sum of the lanes of a[k].
inline Lanes laneSums(const Lanes a[8])
{
    return addHalves64(addHalves32(addHalves16(a[0], a[1]), addHalves16(a[2], a[3])),
                       addHalves32(addHalves16(a[4], a[5]), addHalves16(a[6], a[7])));
}

}

// The eleven error sums of the last 32 bytes: |d|, then |d - t| and |d + t| for each of the five terms,
// where d is the coded delta times 8. Every term of one byte stays below 1,280, so 16-bit lanes hold the
// sum of all 32 bytes exactly. The steps of the next period start with the last two of this one.
inline void audioErrorSums(AudioTerms& t, uint32_t sums[11])
{
    using namespace audioLanes;
    typedef int8_t Bytes __attribute__((vector_size(8)));
    typedef int16_t Signed __attribute__((vector_size(16)));
    constexpr uint32_t vectors = audioAdaptPeriod / 8;
    // Unrolled, so that the accumulators stay in registers.
    Lanes acc[16] = {};
#pragma GCC unroll 4
    for (uint32_t j = 0; j < vectors; ++j) {
        Bytes symbols;
        __builtin_memcpy(&symbols, t.symbols + 8 * j, sizeof symbols);
        Lanes d = Lanes(__builtin_convertvector(symbols, Signed) * 8);
        Lanes terms[5];
        __builtin_memcpy(&terms[0], t.lastDeltas + 8 * j, sizeof terms[0]);
        __builtin_memcpy(&terms[1], t.steps + 2 + 8 * j, sizeof terms[1]);
        __builtin_memcpy(&terms[2], t.steps + 1 + 8 * j, sizeof terms[2]);
        __builtin_memcpy(&terms[3], t.steps + 8 * j, sizeof terms[3]);
        __builtin_memcpy(&terms[4], t.channelDeltas + 8 * j, sizeof terms[4]);
        acc[0] += magnitude(d);
#pragma GCC unroll 5
        for (int k = 0; k < 5; ++k) {
            acc[2 * k + 1] += magnitude(d - terms[k]);
            acc[2 * k + 2] += magnitude(d + terms[k]);
        }
    }
    t.steps[0] = t.steps[audioAdaptPeriod];
    t.steps[1] = t.steps[audioAdaptPeriod + 1];
    Lanes low = laneSums(acc), high = laneSums(acc + 8);
    for (int k = 0; k < 8; ++k)
        sums[k] = low[k];
    for (int k = 8; k < 11; ++k)
        sums[k] = high[k - 8];
}

// Keeps the terms of the byte at place j of the period, with the deltas as audioPrediction left them and
// channelDelta as it was before the byte.
[[gnu::always_inline]] inline void keepAudioTerms(AudioTerms& t, const AudioChannelState& v, int32_t channelDelta,
                                                  uint8_t s, uint32_t j)
{
    t.symbols[j] = int8_t(s);
    t.lastDeltas[j] = int16_t(v.deltas[0]);
    t.steps[2 + j] = int16_t(v.deltas[1]);
    t.channelDeltas[j] = int16_t(channelDelta);
}

// The index of the smallest of the error sums, the lowest index on a tie. Each sum is joined with its index
// below it, so that one branch-free minimum over the keys finds both: the choice is data-dependent and
// would mispredict as a chain of comparisons.
inline int bestAudioSum(AudioTerms& t)
{
    typedef int32_t Keys __attribute__((vector_size(16)));
    uint32_t sums[11];
    audioErrorSums(t, sums);
    Keys a = {int32_t(sums[0] << 4), int32_t(sums[1] << 4 | 1), int32_t(sums[2] << 4 | 2), int32_t(sums[3] << 4 | 3)};
    Keys b = {int32_t(sums[4] << 4 | 4), int32_t(sums[5] << 4 | 5), int32_t(sums[6] << 4 | 6),
              int32_t(sums[7] << 4 | 7)};
    Keys c = {int32_t(sums[8] << 4 | 8), int32_t(sums[9] << 4 | 9), int32_t(sums[10] << 4 | 10), INT32_MAX};
    Keys m = a < b ? a : b;
    m = m < c ? m : c;
    Keys n = __builtin_shufflevector(m, m, 2, 3, 0, 1);
    m = m < n ? m : n;
    n = __builtin_shufflevector(m, m, 1, 0, 3, 2);
    m = m < n ? m : n;
    return m[0] & 15;
}

// Sum 2i + 1 lowers weight i, sum 2i + 2 raises it, within -17..16; sum 0 changes nothing. Every weight is
// visited, so that each is named by a constant and the weights can stay in registers.
[[gnu::always_inline]] inline void changeAudioWeight(AudioChannelState& v, int best)
{
    for (int i = 0; i < 5; ++i) {
        int32_t& weight = v.weights[i];
        weight += int32_t(best == 2 * i + 2 && weight < 16) - int32_t(best == 2 * i + 1 && weight >= -16);
    }
}

// The rest of the step of the byte at place j of the period, once its output is known, but for the
// weight change at the period's end.
[[gnu::always_inline]] inline void finishAudioByte(AudioChannelState& v, AudioTerms& t, int32_t& channelDelta,
                                                   uint8_t s, uint8_t output, uint32_t j)
{
    keepAudioTerms(t, v, channelDelta, s, j);
    v.lastDelta = int8_t(uint8_t(output - v.lastByte));
    channelDelta = v.lastDelta;
    v.lastByte = output;
}

// The rest of a byte's step once its output is known; every 32 bytes, the weight whose change would have
// erred least changes.
[[gnu::always_inline]] inline void finishAudioByte(AudioChannelState& v, AudioTerms& t, int32_t& channelDelta,
                                                   uint8_t s, uint8_t output)
{
    finishAudioByte(v, t, channelDelta, s, output, (v.byteCount - 1) % audioAdaptPeriod);
    if (v.byteCount % audioAdaptPeriod == 0)
        changeAudioWeight(v, bestAudioSum(t));
}

// The byte that the channel's next delta s turns into, at place j of the period; the byte count and the
// weight change at the period's end are left to the caller.
[[gnu::always_inline]] inline uint8_t predictAudioByteAt(AudioChannelState& v, AudioTerms& t, int32_t& channelDelta,
                                                         uint8_t s, uint32_t j)
{
    uint8_t output = uint8_t(uncountedAudioPrediction(v, channelDelta) - s);
    finishAudioByte(v, t, channelDelta, s, output, j);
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
