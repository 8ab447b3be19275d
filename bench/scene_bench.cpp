// Frames per second of every scene, drawn offscreen on Mesa at 640x480 from the build's default pack, each
// frame finished (glFinish) as a buffer swap would; beside them an empty frame, the most the offscreen path
// can give. The demo starts up as the program does, with stand-ins for the sound output and the clock.
#include "clock/clock.h"
#include "demo/demo.h"
#include "demo/timeline.h"
#include "platform/offscreen_gl.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

OffscreenContext context;

bool startDemo()
{
    static bool started = [] {
        std::string error;
        if (chdir(AFTERGLOW_BUILD_DIR) != 0 || !createOffscreenContext(context, 640, 480, error)) {
            std::fprintf(stderr, "scene_bench: no offscreen context in %s: %s\n", AFTERGLOW_BUILD_DIR,
                         error.c_str());
            std::exit(1);
        }
        initDemo();  // reads the build's data pack
        return true;
    }();
    return started;
}

void drawAt(benchmark::State& state, float time)
{
    for (auto _ : state) {
        demoTime.store(time);
        renderFrame();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void emptyFrame(benchmark::State& state)
{
    startDemo();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(emptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void partOneScene(benchmark::State& state)
{
    startDemo();
    drawAt(state, float(state.range(0)));
}
// The ship, the city and the morphing sculpture, each in the middle of its window.
BENCHMARK(partOneScene)->Arg(450)->Arg(1500)->Arg(2600)->Unit(benchmark::kMillisecond)->UseRealTime();

void partTwoShow(benchmark::State& state)
{
    startDemo();
    if (partOneActive) {
        demoTime.store(3100.0f);
        renderFrame();  // ends part one
        renderFrame();  // the switch
    }
    drawAt(state, float(state.range(0)));
}
// The opening title, the picture show under the overlay, the end title.
BENCHMARK(partTwoShow)->Arg(100)->Arg(1500)->Arg(3100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
