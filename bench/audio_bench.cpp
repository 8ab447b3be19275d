// The pace of SDL's dummy audio device, which plays the music where there is no sound card (and in the
// tests): seconds of a track it consumes per second of wall time, and the demo clock's units per second
// that follow. A device that keeps time gives 1x real time and just under 50 units; a busy machine can only
// make it slower, which is why the tests wait for the device instead of timing it.
#include "clock/timeline_numbers.h"
#include "platform/audio.h"

#include "media_fixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

void dummyDevicePace(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    openAudioOutput();
    const double bytesPerSecond = 44100 * 2 * 2;
    std::vector<uint8_t> mp3 = encodeMp3(44100, 2, 20.0);
    AudioStream stream = createAudioStream(mp3.data(), uint32_t(mp3.size()));
    if (stream == 0) {
        state.SkipWithError("no audio output");
        return;
    }
    startAudioOutput();
    playAudioStream(stream);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the device's first buffers
    uint32_t first = audioStreamPosition(stream);
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double played = (audioStreamPosition(stream) - first) / bytesPerSecond;
    state.counters["realTime"] = benchmark::Counter(played, benchmark::Counter::kIsRate);
    state.counters["clockUnits/s"] =
        benchmark::Counter(played * bytesPerSecond / bytesPerClockUnit, benchmark::Counter::kIsRate);
    stopAudioOutput();
    freeAudioStream(stream);
}
BENCHMARK(dummyDevicePace)->UseRealTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
