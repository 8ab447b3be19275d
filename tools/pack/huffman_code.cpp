#include "huffman_code.h"

#include <algorithm>
#include <vector>

namespace {

struct MergeNode {
    uint64_t weight;
    int32_t leaf;  // symbol, or -1 for a package of two nodes of the level below
};

}

void limitedCodeLengths(const uint32_t* counts, uint32_t symbolCount, uint32_t maxLength, uint8_t* lengths)
{
    std::vector<MergeNode> leaves;
    for (uint32_t s = 0; s < symbolCount; ++s) {
        lengths[s] = 0;
        if (counts[s] > 0)
            leaves.push_back({counts[s], int32_t(s)});
    }
    if (leaves.empty())
        return;
    if (leaves.size() == 1) {
        lengths[leaves[0].leaf] = 1;
        return;
    }
    std::stable_sort(leaves.begin(), leaves.end(),
                     [](const MergeNode& a, const MergeNode& b) { return a.weight < b.weight; });

    // levels[0] is the deepest level; each level above merges the leaves with the pairs of the one below.
    std::vector<std::vector<MergeNode>> levels(maxLength);
    levels[0] = leaves;
    for (uint32_t level = 1; level < maxLength; ++level) {
        const std::vector<MergeNode>& below = levels[level - 1];
        std::vector<MergeNode>& list = levels[level];
        size_t l = 0, p = 0, packages = below.size() / 2;
        while (l < leaves.size() || p < packages) {
            uint64_t packageWeight = p < packages ? below[2 * p].weight + below[2 * p + 1].weight : 0;
            if (p >= packages || (l < leaves.size() && leaves[l].weight <= packageWeight)) {
                list.push_back(leaves[l++]);
            } else {
                list.push_back({packageWeight, -1});
                ++p;
            }
        }
    }

    // The first 2n - 2 nodes of the top level make the code; a leaf's length is how often it appears in
    // them and in the packages they contain, which are always a prefix of the level below.
    size_t taken = 2 * leaves.size() - 2;
    for (uint32_t level = maxLength; level-- > 0 && taken > 0;) {
        size_t packages = 0;
        for (size_t i = 0; i < taken; ++i) {
            const MergeNode& node = levels[level][i];
            if (node.leaf >= 0)
                lengths[node.leaf]++;
            else
                ++packages;
        }
        taken = 2 * packages;
    }
}

void canonicalCodes(const uint8_t* lengths, uint32_t symbolCount, uint16_t* codes)
{
    uint32_t countOf[17] = {};
    for (uint32_t s = 0; s < symbolCount; ++s)
        countOf[lengths[s]]++;
    countOf[0] = 0;
    uint32_t next[17] = {};
    uint32_t code = 0;
    for (uint32_t length = 1; length <= 16; ++length) {
        code = (code + countOf[length - 1]) << 1;
        next[length] = code;
    }
    for (uint32_t s = 0; s < symbolCount; ++s)
        codes[s] = lengths[s] ? uint16_t(next[lengths[s]]++) : 0;
}

uint64_t codedBits(const uint32_t* counts, const uint8_t* lengths, uint32_t symbolCount)
{
    uint64_t bits = 0;
    for (uint32_t s = 0; s < symbolCount; ++s)
        bits += uint64_t(counts[s]) * lengths[s];
    return bits;
}
