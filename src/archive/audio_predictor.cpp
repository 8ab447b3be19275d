// The error sums of multimedia mode, eleven per channel every 32 bytes, in vectors of 16-bit lanes: every
// term of one byte stays below 1,280, so a lane holds the sum of all 32 bytes exactly. The same code is
// built for 16-byte vectors and, where the processor has AVX2, for 32-byte ones.
#include "archive/audio_predictor.h"

#include <cstdint>

namespace {

typedef uint16_t Lanes __attribute__((vector_size(16)));
typedef uint32_t Pairs __attribute__((vector_size(16)));
typedef uint64_t Quads __attribute__((vector_size(16)));
typedef int32_t Keys __attribute__((vector_size(16)));
typedef int16_t Narrow __attribute__((vector_size(16)));
typedef int8_t NarrowBytes __attribute__((vector_size(8)));
typedef int16_t Wide __attribute__((vector_size(32)));
typedef int8_t WideBytes __attribute__((vector_size(16)));

// Adds the lanes of a and b in interleaved pairs of 16, 32 and 64 bits: three such steps take eight
// vectors to one that holds the sum of each.
[[gnu::always_inline]] inline Lanes addHalves16(Lanes a, Lanes b)
{
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11) +
           __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}

[[gnu::always_inline]] inline Lanes addHalves32(Lanes a, Lanes b)
{
    Pairs x = Pairs(a), y = Pairs(b);
    return Lanes(__builtin_shufflevector(x, y, 0, 4, 1, 5)) + Lanes(__builtin_shufflevector(x, y, 2, 6, 3, 7));
}

[[gnu::always_inline]] inline Lanes addHalves64(Lanes a, Lanes b)
{
    Quads x = Quads(a), y = Quads(b);
    return Lanes(__builtin_shufflevector(x, y, 0, 2)) + Lanes(__builtin_shufflevector(x, y, 1, 3));
}

// The smallest of four keys in every lane.
[[gnu::always_inline]] inline Keys smallest(Keys m)
{
    Keys n = __builtin_shufflevector(m, m, 2, 3, 0, 1);
    m = m < n ? m : n;
    n = __builtin_shufflevector(m, m, 1, 0, 3, 2);
    return m < n ? m : n;
}

// The eleven sums, lane k of sums[i] adding to sum i, and the choice among them. Each sum is joined with
// its index below it, so that one branch-free minimum over the keys finds the smallest sum and, on a tie,
// the lowest index: the choice depends on the sound and would mispredict as a chain of comparisons.
template <typename Vector, typename Bytes>
[[gnu::always_inline]] inline int bestSumOf(AudioTerms& t)
{
    constexpr uint32_t lanes = sizeof(Vector) / 2;
    Vector acc[11] = {};
#pragma GCC unroll 4
    for (uint32_t j = 0; j < audioAdaptPeriod; j += lanes) {
        Bytes symbols;
        __builtin_memcpy(&symbols, t.symbols + j, sizeof symbols);
        Vector d = __builtin_convertvector(symbols, Vector) * 8;
        Vector terms[5];
        __builtin_memcpy(&terms[0], t.lastDeltas + j, sizeof terms[0]);
        __builtin_memcpy(&terms[1], t.steps + 2 + j, sizeof terms[1]);
        __builtin_memcpy(&terms[2], t.steps + 1 + j, sizeof terms[2]);
        __builtin_memcpy(&terms[3], t.steps + j, sizeof terms[3]);
        __builtin_memcpy(&terms[4], t.channelDeltas + j, sizeof terms[4]);
        // Magnitudes written out, since a function returning 32-byte vectors would need AVX2 of its callers.
        acc[0] += d > -d ? d : -d;
#pragma GCC unroll 5
        for (int k = 0; k < 5; ++k) {
            Vector below = d - terms[k], above = d + terms[k];
            acc[2 * k + 1] += below > -below ? below : -below;
            acc[2 * k + 2] += above > -above ? above : -above;
        }
    }
    t.steps[0] = t.steps[audioAdaptPeriod];
    t.steps[1] = t.steps[audioAdaptPeriod + 1];

    // Each lane stays below 32 times 1,280, so the sums wrap nowhere as unsigned 16-bit lanes.
    Lanes sums[12];
    sums[11] = Lanes{};
#pragma GCC unroll 11
    for (int k = 0; k < 11; ++k) {
        if constexpr (sizeof(Vector) == 32)
            sums[k] = Lanes(__builtin_shufflevector(acc[k], acc[k], 0, 1, 2, 3, 4, 5, 6, 7)) +
                      Lanes(__builtin_shufflevector(acc[k], acc[k], 8, 9, 10, 11, 12, 13, 14, 15));
        else
            sums[k] = Lanes(acc[k]);
    }
    Lanes low = addHalves64(addHalves32(addHalves16(sums[0], sums[1]), addHalves16(sums[2], sums[3])),
                            addHalves32(addHalves16(sums[4], sums[5]), addHalves16(sums[6], sums[7])));
    Lanes high = addHalves64(addHalves32(addHalves16(sums[8], sums[9]), addHalves16(sums[10], sums[11])), Lanes{});
    Lanes zero = {};
    Keys a = Keys(__builtin_shufflevector(low, zero, 0, 8, 1, 9, 2, 10, 3, 11)) << 4 | Keys{0, 1, 2, 3};
    Keys b = Keys(__builtin_shufflevector(low, zero, 4, 12, 5, 13, 6, 14, 7, 15)) << 4 | Keys{4, 5, 6, 7};
    Keys c = Keys(__builtin_shufflevector(high, zero, 0, 8, 1, 9, 2, 10, 3, 11)) << 4 | Keys{8, 9, 10, INT32_MAX};
    Keys m = a < b ? a : b;
    return smallest(m < c ? m : c)[0] & 15;
}

// Built for AVX2 only where the processor may have it; elsewhere (WebAssembly) the attribute means nothing.
#if defined(__x86_64__) || defined(__i386__)
#define WIDE_SUMS_AVX2 gnu::target("avx2")
#else
#define WIDE_SUMS_AVX2
#endif
[[WIDE_SUMS_AVX2]] int bestSumWide(AudioTerms& t)
{
    return bestSumOf<Wide, WideBytes>(t);
}

bool hasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;  // WebAssembly and other processors: the narrow sums
#endif
}

}

bool audioWideSums = hasAvx2();

int bestAudioSum(AudioTerms& t)
{
    return audioWideSums ? bestSumWide(t) : bestSumOf<Narrow, NarrowBytes>(t);
}
