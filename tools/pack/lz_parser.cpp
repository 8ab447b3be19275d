/*
 * Splits a range of bytes into LZ tokens, either greedily or along the cheapest path under a set
 * of symbol prices. collectMatches has to fill the cache for the range first, since both parsers
 * look up matches by position minus the cache's begin. Costs are integers in units of bitCost,
 * estimated from byte counts at first and later taken from code lengths. The history of recent
 * distances is carried from token to token, because a repeat symbol has a meaning only against it.
 */
#include "lz_parser.h"

#include <cmath>
#include <limits>

constexpr uint32_t segmentLength = 4096;  // positions priced together before the path is fixed
constexpr uint32_t takeAtOnce = 64;       // a match this long is taken without weighing the others
constexpr uint32_t unpriced = std::numeric_limits<uint32_t>::max();

void collectMatches(MatchFinder& finder, uint32_t begin, uint32_t end, MatchCache& cache)
{
    cache.begin = begin;
    cache.first.clear();
    cache.matches.clear();
    cache.pairDistances.clear();
    cache.first.reserve(end - begin + 1);
    cache.pairDistances.reserve(end - begin);
    findMatchesInOrder(finder, begin, end, cache.first, cache.matches, cache.pairDistances);
    // The closing offset gives the last position an end: the matches of position p run from
    // first[p - begin] up to first[p - begin + 1].
    cache.first.push_back(uint32_t(cache.matches.size()));
}

LzPrices pricesFromLengths(const uint8_t* lengths)
{
    LzPrices prices;
    // A length of 0 marks an unused symbol, which would look free if taken as its price. At
    // maxCodeLength + 2 bits the parse can still choose it, but at a penalty.
    for (int s = 0; s < lzTableSize; ++s)
        prices.cost[s] = (lengths[s] ? lengths[s] : maxCodeLength + 2) * bitCost;
    return prices;
}

LzPrices initialPrices(const uint8_t* data, uint32_t begin, uint32_t end)
{
    LzPrices prices;
    uint32_t counts[256] = {};
    for (uint32_t i = begin; i < end; ++i)
        counts[data[i]]++;
    double total = end > begin ? double(end - begin) : 1.0;
    for (int s = 0; s < 256; ++s) {
        // A byte that makes up an eighth of the range costs log2(8) + 0.5 = 3.5 bits. One that the
        // range lacks gets the maximum, which also avoids dividing by zero.
        double bits = counts[s] ? std::log2(total / counts[s]) + 0.5 : maxCodeLength;
        prices.cost[s] = uint32_t(std::clamp(bits, 1.0, double(maxCodeLength)) * bitCost);
    }
    prices.cost[repeatLastSymbol] = 7 * bitCost;
    for (int k = 0; k < 4; ++k)
        prices.cost[firstRepeatSymbol + k] = (6 + k) * bitCost;
    for (int k = 0; k < 8; ++k)
        prices.cost[firstShortSymbol + k] = 7 * bitCost;
    prices.cost[newTablesSymbol] = maxCodeLength * bitCost;
    // Byte counts say nothing about match symbols, so their prices are fixed guesses. Integer
    // division adds a bit every four slots: long lengths go from 5 to 11 bits, repeat lengths from
    // 3 to 9.
    for (int k = 0; k < 28; ++k) {
        prices.cost[firstLongSymbol + k] = (5 + k / 4) * bitCost;
        prices.cost[mainSymbolCount + distanceSymbolCount + k] = (3 + k / 4) * bitCost;
    }
    for (int k = 0; k < 48; ++k)
        prices.cost[mainSymbolCount + k] = 6 * bitCost;
    return prices;
}

namespace {

// Node j stands for the first j bytes of the segment being coded. It keeps the cheapest step into
// it found so far, and its history is stale until settle fills it in.
struct Node {
    uint32_t cost;
    uint16_t covered;  // bytes the step into this node covers
    uint16_t symbol;
    uint32_t distance;
    LzHistory history;
};

// Costs of a match's length and distance fields under one set of prices.
struct LengthCosts {
    uint32_t longLength[256];    // main symbol and extra bits, by length - 3 - bonus
    uint32_t repeatLength[256];  // repeat symbol and extra bits, by length - 2 - bonus
    uint32_t shortMatch[256];    // main symbol and extra bits, by distance - 1
    const LzPrices* prices;
};

// Sums in advance what depends on one value in 0..255. A long match still needs its distance cost
// and a repeat its repeat symbol's; a short match is complete, as its length is fixed at 2.
void fillLengthCosts(const LzPrices& prices, LengthCosts& costs)
{
    costs.prices = &prices;
    for (uint32_t v = 0; v < 256; ++v) {
        uint32_t slot = lengthSlot(v);
        costs.longLength[v] = prices.cost[firstLongSymbol + slot] + lengthExtraBits[slot] * bitCost;
        costs.repeatLength[v] =
            prices.cost[mainSymbolCount + distanceSymbolCount + slot] + lengthExtraBits[slot] * bitCost;
        uint32_t shortIndex = shortSlot(v);
        costs.shortMatch[v] = prices.cost[firstShortSymbol + shortIndex] + shortDistanceExtraBits[shortIndex] * bitCost;
    }
}

uint32_t distanceCost(const LzPrices& prices, uint32_t distance)
{
    uint32_t slot = distanceSlot(distance - 1);
    return prices.cost[mainSymbolCount + slot] + distanceExtraBits[slot] * bitCost;
}

const LzPrices& pricesAt(const std::vector<PricedRange>& prices, uint32_t position)
{
    // There must be at least one range, in ascending order; the last one that begins at or before
    // the position applies.
    size_t k = 0;
    while (k + 1 < prices.size() && prices[k + 1].begin <= position)
        ++k;
    return prices[k].prices;
}

// The cheapest way to code a match that the parse takes without weighing: a repeated distance if it is one.
LzToken directToken(const LzHistory& history, uint32_t length, uint32_t distance)
{
    for (uint32_t k = 0; k < 4; ++k) {
        uint32_t bonus = repeatBonus(distance);
        if (history.distances[k] == distance && length >= 2 + bonus)
            return {uint16_t(firstRepeatSymbol + k), uint16_t(std::min(length, 257 + bonus)), distance};
    }
    // The cap keeps the slot's argument at 255 or less, and a length below 3 plus the bonus would
    // wrap the subtraction.
    length = std::min(length, 258 + longMatchBonus(distance));
    uint32_t slot = lengthSlot(length - 3 - longMatchBonus(distance));
    return {uint16_t(firstLongSymbol + slot), uint16_t(length), distance};
}

}

LzHistory parseLz(const uint8_t* data, uint32_t begin, uint32_t end, LzHistory history, const MatchCache& cache,
                  const std::vector<PricedRange>& prices, std::vector<LzToken>& tokens)
{
    std::vector<Node> nodes(segmentLength + longestMatch + 1);
    std::vector<LzToken> path;
    LengthCosts costs;
    const LzPrices* current = nullptr;

    uint32_t position = begin;
    while (position < end) {
        // One set of prices serves the whole segment, even where the next range begins inside it.
        const LzPrices& segmentPrices = pricesAt(prices, position);
        if (&segmentPrices != current) {
            current = &segmentPrices;
            fillLengthCosts(segmentPrices, costs);
        }
        const uint32_t* cost = segmentPrices.cost;
        uint32_t limit = std::min(segmentLength, end - position);
        // Matches may run past the segment, though not past end, so the nodes they can land on are
        // reset too; costs left from the previous segment could otherwise win.
        uint32_t reach = std::min(limit + longestMatch, end - position);
        nodes[0].cost = 0;
        nodes[0].history = history;
        for (uint32_t j = 1; j <= reach; ++j)
            nodes[j].cost = unpriced;

        // A node's history follows from the step into it once its cheapest step is known, when the parse
        // reaches it.
        auto relax = [&](uint32_t target, uint32_t c, uint32_t symbol, uint32_t covered, uint32_t distance) {
            Node& node = nodes[target];
            if (c >= node.cost)
                return;
            node.cost = c;
            node.covered = uint16_t(covered);
            node.symbol = uint16_t(symbol);
            node.distance = distance;
        };
        // Nodes are settled in ascending order, since the predecessor's history must be ready. The
        // cost is final by then because steps lead only forward, and the literal step ensures that
        // the node was reached.
        auto settle = [&](uint32_t j) {
            Node& node = nodes[j];
            node.history = nodes[j - node.covered].history;
            if (node.symbol >= 256)
                pushMatch(node.history, node.covered, node.distance);
        };

        uint32_t i = 0;
        bool direct = false;
        LzToken directMatch{};
        for (; i < limit; ++i) {
            if (i > 0)
                settle(i);
            const Node& node = nodes[i];
            uint32_t at = position + i;
            uint32_t room = std::min(end - at, longestMatch);
            const Match* matches = cache.matches.data() + cache.first[at - cache.begin];
            uint32_t matchCount = cache.first[at - cache.begin + 1] - cache.first[at - cache.begin];

            uint32_t repeatLengths[4] = {};
            uint32_t longestRepeat = 0, longestRepeatIndex = 0;
            for (uint32_t k = 0; k < 4; ++k) {
                uint32_t d = node.history.distances[k];
                // An empty slot, or a distance that reaches before the buffer or out of the
                // window, keeps a repeat length of 0, which shuts it out of the repeat steps
                // below.
                if (d == 0 || d > at || d >= windowSize)
                    continue;
                // A distance held twice is measured at its lowest index: with 8, 8, 3, 0 that
                // leaves slots 0 and 2.
                bool seen = false;
                for (uint32_t m = 0; m < k; ++m)
                    seen |= node.history.distances[m] == d;
                if (seen)
                    continue;
                repeatLengths[k] = matchLength(data, at, d, room);
                if (repeatLengths[k] > longestRepeat) {
                    longestRepeat = repeatLengths[k];
                    longestRepeatIndex = k;
                }
            }
            uint32_t longest = matchCount ? std::min(matches[matchCount - 1].length, room) : 0;
            if (longest >= takeAtOnce || longestRepeat >= takeAtOnce) {
                if (longestRepeat >= longest)
                    directMatch = directToken(node.history, longestRepeat,
                                              node.history.distances[longestRepeatIndex]);
                else
                    directMatch = directToken(node.history, longest, matches[matchCount - 1].distance);
                // Stopping before any step from node i is priced makes the path end here, with the
                // direct match right after it.
                direct = true;
                break;
            }

            relax(i + 1, node.cost + cost[data[at]], data[at], 1, 0);

            uint32_t last = node.history.lastLength;
            if (last > 0 && last <= room && repeatLengths[0] >= last)
                relax(i + last, node.cost + cost[repeatLastSymbol], repeatLastSymbol, last,
                      node.history.distances[0]);

            for (uint32_t k = 0; k < 4; ++k) {
                uint32_t d = node.history.distances[k];
                uint32_t bonus = repeatBonus(d);
                uint32_t base = node.cost + cost[firstRepeatSymbol + k];
                for (uint32_t length = 2 + bonus; length <= repeatLengths[k] && length - 2 - bonus < 256; ++length)
                    relax(i + length, base + costs.repeatLength[length - 2 - bonus], firstRepeatSymbol + k, length, d);
            }

            // Short costs are indexed by distance - 1, so a pair distance must lie in 1..256, with
            // 0 for none.
            uint32_t pair = cache.pairDistances[at - cache.begin];
            if (pair != 0 && room >= 2)
                relax(i + 2, node.cost + costs.shortMatch[pair - 1], firstShortSymbol + shortSlot(pair - 1), 2, pair);

            // Matches must come in order of increasing length, and each is tried only at lengths
            // the ones before it did not cover. Without bonuses, a match of 5 at distance 40 and
            // one of 9 at 3000 price lengths 3 to 5 at 40 and 6 to 9 at 3000.
            uint32_t shorter = 2;
            for (uint32_t m = 0; m < matchCount; ++m) {
                uint32_t d = matches[m].distance;
                uint32_t bonus = longMatchBonus(d);
                uint32_t top = std::min(matches[m].length, room);
                uint32_t base = node.cost + distanceCost(segmentPrices, d);
                top = std::min(top, 258 + bonus);
                for (uint32_t length = std::max(shorter + 1, 3 + bonus); length <= top; ++length) {
                    uint32_t v = length - 3 - bonus;
                    relax(i + length, base + costs.longLength[v], firstLongSymbol + lengthSlot(v), length, d);
                }
                shorter = std::max(shorter, top);
            }
        }

        // Steps link backwards, so the path is gathered from node i down and appended in reverse.
        // Steps that lead beyond node i are dropped.
        path.clear();
        for (uint32_t j = i; j > 0; j -= nodes[j].covered)
            path.push_back({nodes[j].symbol, uint16_t(nodes[j].symbol < 256 ? 0 : nodes[j].covered),
                            nodes[j].distance});
        tokens.insert(tokens.end(), path.rbegin(), path.rend());
        // When the loop runs out, node i is not settled yet; after a direct match it is, and
        // settling again gives the same history. Node 0 has no step into it and must be left out.
        if (i > 0)
            settle(i);
        history = nodes[i].history;
        position += i;
        if (direct) {
            tokens.push_back(directMatch);
            pushMatch(history, directMatch.length, directMatch.distance);
            position += directMatch.length;
        }
    }
    return history;
}

// Works without prices and emits literals, repeats and long matches, but no short or repeat-last
// symbols. The history is a copy, so the caller's stays as it was.
void greedyParse(const uint8_t* data, uint32_t begin, uint32_t end, LzHistory history, const MatchCache& cache,
                 std::vector<LzToken>& tokens)
{
    for (uint32_t at = begin; at < end;) {
        uint32_t room = std::min(end - at, longestMatch);
        uint32_t best = 0, distance = 0;
        for (uint32_t k = 0; k < 4; ++k) {
            uint32_t d = history.distances[k];
            if (d == 0 || d > at || d >= windowSize)
                continue;
            uint32_t length = matchLength(data, at, d, room);
            if (length >= 2 + repeatBonus(d) && length > best) {
                best = length;
                distance = d;
            }
        }
        uint32_t first = cache.first[at - cache.begin], count = cache.first[at - cache.begin + 1] - first;
        if (count > 0) {
            const Match& m = cache.matches[first + count - 1];
            uint32_t length = std::min(m.length, room);
            // A cached match must beat the repeat by at least two bytes to make up for its
            // distance field: against a repeat of 6, a match of 7 loses and one of 8 wins.
            if (length >= 3 + longMatchBonus(m.distance) && length > best + 1) {
                best = length;
                distance = m.distance;
            }
        }
        if (best == 0) {
            tokens.push_back({data[at], 0, 0});
            ++at;
            continue;
        }
        LzToken token = directToken(history, best, distance);
        tokens.push_back(token);
        pushMatch(history, token.length, token.distance);
        // The caps in directToken can make the token shorter than best, so the position moves by
        // the token's own length and the rest is parsed next.
        at += token.length;
    }
}
