// The data pack's costs: descrambling at start-up beside a plain copy of the same bytes, the walk of one
// lookup, the check of every entry, the copy of a stored entry and the CRC-32 of the tools.
#include "archive/archive.h"
#include "assets/pack.h"

#include "crc32.h"
#include "pack_file.h"
#include "verify.h"
#include "writer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

OwnDecoder decoder;

// A pack the size of the demo's.
void descrambleTwentyMegabytes(benchmark::State& state)
{
    std::vector<uint8_t> pack(20000000, 0x5A);
    for (auto _ : state) {
        descramblePack(pack.data(), static_cast<uint32_t>(pack.size()));
        benchmark::DoNotOptimize(pack.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pack.size()));
}
BENCHMARK(descrambleTwentyMegabytes)->Unit(benchmark::kMillisecond);

// The peer of descrambling: copying the same bytes, which is all that reading them once costs.
void copyTwentyMegabytes(benchmark::State& state)
{
    std::vector<uint8_t> pack(20000000, 0x5A), copy(pack.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), pack.data(), pack.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pack.size()));
}
BENCHMARK(copyTwentyMegabytes)->Unit(benchmark::kMillisecond);

// Every lookup walks from the start: the cost grows with the entries before the one asked for.
void lookUpTheLastOfManyEntries(benchmark::State& state)
{
    std::vector<PackEntry> entries;
    for (int64_t i = 0; i < state.range(0); ++i)
        entries.push_back({"ENTRY" + std::to_string(i) + ".JPG", std::vector<uint8_t>(1000, 1)});
    std::vector<uint8_t> image = writeArchive(entries, {true, false});
    std::string last = entries.back().name;
    std::vector<uint8_t> destination(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(extractEntry(asArchive(image), *decoder.state, last.c_str(), destination.data(), 1000));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(lookUpTheLastOfManyEntries)->RangeMultiplier(4)->Range(4, 1024)->Complexity(benchmark::oN);

// afterglow-pack verify extracts every entry in one walk, so its time grows with the entries, not with
// their square (each lookup by name would walk from the start).
void verifyManyEmptyEntries(benchmark::State& state)
{
    std::vector<PackEntry> entries;
    for (int64_t i = 0; i < state.range(0); ++i)
        entries.push_back({"E" + std::to_string(i), {}});
    std::vector<uint8_t> image = writeArchive(entries, {true, false});
    for (auto _ : state) {
        VerifyReport report{asArchive(image), decoder.state.get()};
        verifyLayout(report);
        verifyEntries(report);
        benchmark::DoNotOptimize(report.problems.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(verifyManyEmptyEntries)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The largest entry that scratchBuffer holds.
void extractAStoredEntryOfThreeMegabytes(benchmark::State& state)
{
    std::vector<uint8_t> image = writeArchive({{"MUSIC.MP3", std::vector<uint8_t>(3000000, 7)}}, {true, false});
    std::vector<uint8_t> destination(3000000);
    for (auto _ : state)
        benchmark::DoNotOptimize(extractEntry(asArchive(image), *decoder.state, "MUSIC.MP3", destination.data(), 3000000));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 3000000);
}
BENCHMARK(extractAStoredEntryOfThreeMegabytes)->Unit(benchmark::kMicrosecond);

void crc32OfEightMegabytes(benchmark::State& state)
{
    std::vector<uint8_t> bytes(8 << 20, 0xA5);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32Update(0, bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(crc32OfEightMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace
