// The LZ mode's parse: a shortest path over the positions of a range, priced in bits by the code lengths
// expected for each table, through literals, long and short matches, the four repeated distances and the
// repeat of the last match.
#pragma once

#include "lz_tokens.h"
#include "match_finder.h"

#include <cstdint>
#include <vector>

// The matches of every position of a range, found once and used by every pass of the parse.
struct MatchCache {
    uint32_t begin = 0;
    std::vector<uint32_t> first;          // per position: its first match in matches; one more at the end
    std::vector<Match> matches;
    std::vector<uint16_t> pairDistances;  // per position: nearestPairDistance
};

// Enters the positions begin..end - 1 into the finder and keeps what it finds.
void collectMatches(MatchFinder& finder, uint32_t begin, uint32_t end, MatchCache& cache);

// Cost of each symbol of the three LZ tables, in sixteenths of a bit.
struct LzPrices {
    uint32_t cost[lzTableSize];
};

constexpr uint32_t bitCost = 16;

struct PricedRange {
    uint32_t begin;  // the prices hold from this position on
    LzPrices prices;
};

LzPrices pricesFromLengths(const uint8_t* lengths);
// A first guess for a range not parsed yet: literals by their frequency, the rest by typical lengths.
LzPrices initialPrices(const uint8_t* data, uint32_t begin, uint32_t end);

// A quick parse that takes the longest match wherever there is one, for a first idea of the statistics.
void greedyParse(const uint8_t* data, uint32_t begin, uint32_t end, LzHistory history, const MatchCache& cache,
                 std::vector<LzToken>& tokens);

// Parses begin..end - 1 of data (earlier bytes are the window's contents), appending to tokens; returns the
// history after the range.
LzHistory parseLz(const uint8_t* data, uint32_t begin, uint32_t end, LzHistory history, const MatchCache& cache,
                  const std::vector<PricedRange>& prices, std::vector<LzToken>& tokens);
