/*
 * Finds a cheap description of a table's code lengths and writes it. The lengths are planned
 * against zeros and, where allowed, against the previous description, and the smaller plan wins.
 * Each plan alternates between choosing steps for given symbol costs and building a code for the
 * chosen steps. The estimate and the writer share this planning, so they agree for the same state.
 * Writing replaces the state that the next description is compared with, so descriptions have to
 * be made in stream order.
 */
#include "table_description.h"

#include "huffman_code.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

struct CodeStep {
    uint8_t code;   // 0..15 a length difference, 16 repeat, 17 and 18 zeros
    uint8_t extra;  // the run's count minus its base
};

constexpr uint32_t runExtraBits[3] = {2, 3, 7};

struct SequencePlan {
    std::vector<CodeStep> steps;
    uint8_t codeLengths[lengthCodeSymbolCount];
    uint64_t bits;  // of the 19 code lengths and the coded steps
};

// The cheapest steps under the given code costs (bits), by a shortest path over the places.
void planSteps(const uint8_t* lengths, const uint8_t* reference, uint32_t size, const uint32_t* price,
               std::vector<CodeStep>& steps)
{
    constexpr uint32_t none = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> best(size + 1, none);
    std::vector<CodeStep> via(size + 1);
    std::vector<uint32_t> zeros(size + 1, 0), repeats(size + 1, 0);
    // Counted from the end so that each place extends the run after it: lengths 5 5 5 5 give
    // repeats 0 3 2 1.
    for (uint32_t i = size; i-- > 0;) {
        zeros[i] = lengths[i] == 0 ? zeros[i + 1] + 1 : 0;
        // Places from i on equal to the one before i; a repeat may not start at place 0, with none before it.
        repeats[i] = i > 0 && lengths[i] == lengths[i - 1] ? repeats[i + 1] + 1 : 0;
    }

    best[0] = 0;
    // On a tie the step found first stays. It starts at the earlier place, so the longer run wins.
    auto relax = [&](uint32_t target, uint32_t cost, CodeStep step) {
        if (cost < best[target]) {
            best[target] = cost;
            via[target] = step;
        }
    };
    for (uint32_t i = 0; i < size; ++i) {
        // Always a real cost, since the single step from the place before has already reached this
        // one.
        uint32_t here = best[i];
        // Differences wrap modulo 16: length 3 against reference 5 gives 14, and 5 + 14 modulo 16
        // is 3 again.
        uint8_t difference = uint8_t((lengths[i] - reference[i]) & 15);
        relax(i + 1, here + price[difference], {difference, 0});
        // A repeat copies the length before it, not the difference, so the reference plays no part
        // here. Runs stop at the table's end, which keeps every target within best.
        for (uint32_t n = 3; n <= 6 && n <= repeats[i]; ++n)
            relax(i + n, here + price[16] + runExtraBits[0], {16, uint8_t(n - 3)});
        for (uint32_t n = 3; n <= 10 && n <= zeros[i]; ++n)
            relax(i + n, here + price[17] + runExtraBits[1], {17, uint8_t(n - 3)});
        for (uint32_t n = 11; n <= 138 && n <= zeros[i]; ++n)
            relax(i + n, here + price[18] + runExtraBits[2], {18, uint8_t(n - 11)});
    }
    steps.clear();
    // Walks back from the end along the chosen steps, hence the reversal below. Code 18 with extra
    // 5, for example, goes back 16 places.
    for (uint32_t i = size; i > 0;) {
        CodeStep step = via[i];
        steps.push_back(step);
        uint32_t covered = step.code < 16 ? 1 : step.code == 16 ? step.extra + 3u : step.code == 17 ? step.extra + 3u
                                                                                                   : step.extra + 11u;
        i -= covered;
    }
    std::vector<CodeStep> forward(steps.rbegin(), steps.rend());
    steps.swap(forward);
}

SequencePlan planSequence(const uint8_t* lengths, const uint8_t* reference, uint32_t size)
{
    uint32_t price[lengthCodeSymbolCount];
    // No code exists before the first round, so all symbols start at the same guessed cost.
    for (uint32_t& p : price)
        p = 4;
    SequencePlan best;
    best.bits = std::numeric_limits<uint64_t>::max();
    SequencePlan plan;
    // Steps depend on the costs and the costs on the steps, so the two are refined in turn. A
    // later round can come out larger, which is why the best one is kept.
    for (int round = 0; round < 3; ++round) {
        planSteps(lengths, reference, size, price, plan.steps);
        uint32_t counts[lengthCodeSymbolCount] = {};
        uint64_t extraBits = 0;
        for (const CodeStep& step : plan.steps) {
            counts[step.code]++;
            if (step.code >= 16)
                extraBits += runExtraBits[step.code - 16];
        }
        limitedCodeLengths(counts, lengthCodeSymbolCount, maxCodeLength, plan.codeLengths);
        plan.bits = 4 * lengthCodeSymbolCount + codedBits(counts, plan.codeLengths, lengthCodeSymbolCount) + extraBits;
        if (plan.bits < best.bits)
            best = plan;
        // An unused symbol has length 0. Taken as its price, that would make it look free, so it
        // is charged the longest length instead.
        for (int c = 0; c < lengthCodeSymbolCount; ++c)
            price[c] = plan.codeLengths[c] ? plan.codeLengths[c] : maxCodeLength;
    }
    return best;
}

struct DescriptionPlan {
    bool delta;
    SequencePlan sequence;
};

DescriptionPlan planDescription(const DescriptionState& state, const uint8_t* lengths, uint32_t tableSize)
{
    static const uint8_t zeros[maxTableSize] = {};
    DescriptionPlan plan{false, planSequence(lengths, zeros, tableSize)};
    // A difference needs an agreed old value at every place, so a table longer than the previous
    // one is sent as it is. On equal size the plain form is kept.
    if (tableSize <= state.oldDefined) {
        SequencePlan delta = planSequence(lengths, state.oldLengths, tableSize);
        if (delta.bits < plan.sequence.bits)
            plan = {true, delta};
    }
    return plan;
}

uint64_t headerBits(bool audio)
{
    // One bit for the mode and one for the difference form; audio adds two for the channel count.
    return audio ? 4 : 2;
}

}

void resetDescriptionState(DescriptionState& state)
{
    std::memset(state.oldLengths, 0, sizeof state.oldLengths);
    state.oldDefined = maxTableSize;
}

uint64_t descriptionBits(const DescriptionState& state, bool audio, uint32_t, const uint8_t* lengths,
                         uint32_t tableSize)
{
    return headerBits(audio) + planDescription(state, lengths, tableSize).sequence.bits;
}

uint64_t writeDescription(BitWriter* writer, DescriptionState& state, bool audio, uint32_t channels,
                          const uint8_t* lengths, uint32_t tableSize)
{
    DescriptionPlan plan = planDescription(state, lengths, tableSize);
    if (writer) {
        // The mode is the upper bit and the difference form the lower, so audio sent as
        // differences gives 3.
        putBits(*writer, (audio ? 2u : 0u) | (plan.delta ? 1u : 0u), 2);
        if (audio)
            putBits(*writer, channels - 1, 2);
        // These lengths go first because the steps after them are coded with the code they define.
        for (uint8_t length : plan.sequence.codeLengths)
            putBits(*writer, length, 4);
        uint16_t codes[lengthCodeSymbolCount];
        canonicalCodes(plan.sequence.codeLengths, lengthCodeSymbolCount, codes);
        for (const CodeStep& step : plan.sequence.steps) {
            putBits(*writer, codes[step.code], plan.sequence.codeLengths[step.code]);
            if (step.code >= 16)
                putBits(*writer, step.extra, runExtraBits[step.code - 16]);
        }
    }
    // Done only after planning, which still needs the old lengths, and also without a writer, so
    // that estimates can follow a series of descriptions.
    std::memset(state.oldLengths, 0, sizeof state.oldLengths);
    std::memcpy(state.oldLengths, lengths, tableSize);
    state.oldDefined = tableSize;
    return headerBits(audio) + plan.sequence.bits;
}
