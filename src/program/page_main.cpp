// afterglow in a web page: the real program's shell over the page's window system (platform/window_web.cpp),
// playing the pack the page put in its file system as data. The page (web/page.js) gives it its line:
// nothing for the demo, --game for the game with its sound library built in, --at T[,T...] [--part P] for
// the stills that afterglow-render --at draws, --benchmark for every scene's frames drawn back to back.
#include "archive/archive.h"
#include "clock/clock.h"
#include "clock/timeline_numbers.h"
#include "demo/demo.h"
#include "demo/manifest.h"
#include "demo/timeline.h"
#include "frame_plan.h"
#include "game/frame.h"
#include "game/library.h"
#include "platform/main_loop.h"
#include "platform/mp3.h"
#include "platform/page.h"
#include "platform/window_system.h"
#include "program/command_line.h"
#include "program/display.h"
#include "program/program.h"
#include "shell/shell.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The clock values of --at: decimal numbers from 0, each above the one before, as the part reaches them.
static std::vector<StillTime> stillTimes(const std::string& list)
{
    std::vector<StillTime> times;
    for (const char* at = list.c_str(); *at;) {
        char* end = nullptr;
        double value = std::strtod(at, &end);
        if (end == at || value < 0 || (!times.empty() && value <= times.back().value) || (*end && *end != ','))
            return {};
        times.push_back({std::string(at, size_t(end - at)), value});
        at = *end ? end + 1 : end;
    }
    return times;
}

static bool stillTimesFit(const std::string& list)
{
    return !stillTimes(list).empty();
}

// The clock units per second of a part's track, as afterglow-render times the part: from the track's own
// format, or 44.1 kHz stereo for a track that does not decode.
static PartClock clockOfPart(int part)
{
    constexpr double fallbackBytesPerSecond = 176400;
    // Room for any track the demo can play, which must fit in its arena.
    std::vector<uint8_t> track(static_cast<size_t>(demoArenaSize));
    uint32_t size = extractEntry(part == 1 ? firstTrackEntry : secondTrackEntry, track.data(), uint32_t(track.size()));
    Mp3Info info;
    double bytes = size > 0 && probeMp3(track.data(), size, info) && bytesPerSecond(info.format) > 0
                       ? bytesPerSecond(info.format)
                       : fallbackBytesPerSecond;
    return {bytes / bytesPerClockUnit, 30};
}

// The stills, each drawn as afterglow-render draws it: the part played from its start at 30 frames a
// second, the frames between skipped but the one before the still. The page reads each from the canvas
// while it is told of it, then asks for the next.
static FramePlan stills;
static Player stillPlayer;
static size_t nextStill = 0;

extern "C" __attribute__((used)) void afterglowNextStill()
{
    if (nextStill == stills.captured.size())
        endProgram(0);
    playTo(stillPlayer, stills, stills.captured[nextStill], true);
    glFinish();
    tellPage("afterglowFrameReady", std::to_string(nextStill++).c_str());
}

// The scenes the native scene benchmark draws, at the same clock values; part 0 is an empty frame, only
// cleared: what every frame costs before it draws anything. Each frame is finished before the next, back
// to back, without waiting for the display.
struct BenchmarkScene {
    const char* name;
    int part;
    float time;
};
constexpr BenchmarkScene benchmarkScenes[] = {
    {"empty frame", 0, 0}, {"ship", 1, 450}, {"city", 1, 1500}, {"morph", 1, 2600},
    {"opening title", 2, 100}, {"picture show", 2, 1500}, {"end title", 2, 3100},
};
constexpr int benchmarkFrames = 60, benchmarkWarmUp = 5;

static void runBenchmark()
{
    std::string report = "[";
    for (const BenchmarkScene& scene : benchmarkScenes) {
        if (scene.part == 2 && partOneActive) {
            demoTime.store(partOneEnd);
            renderFrame();  // ends part one
            renderFrame();  // the switch
        }
        double started = 0;
        for (int i = 0; i < benchmarkWarmUp + benchmarkFrames; ++i) {
            if (i == benchmarkWarmUp)
                started = double(monotonicNanoseconds()) / 1e6;
            demoTime.store(scene.time);
            beginShellFrame();
            if (scene.part == 0)
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            else
                renderFrame();
            // A browser's glFinish returns before the drawing is done; reading a pixel waits for it.
            uint8_t pixel[4];
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        }
        double milliseconds = (double(monotonicNanoseconds()) / 1e6 - started) / benchmarkFrames;
        char entry[128];
        std::snprintf(entry, sizeof entry, "%s{\"scene\": \"%s\", \"part\": %d, \"time\": %.0f, \"ms\": %.3f}",
                      report.size() > 1 ? ", " : "", scene.name, scene.part, double(scene.time), milliseconds);
        report += entry;
    }
    tellPage("afterglowBenchmark", (report + "]").c_str());
}

// What the browser tests read: the clock and the part, and the game's monster as column * 16 + row and the
// one dying after a hit, or -1 while none is.
extern "C" {
__attribute__((used)) float afterglowClock()
{
    return demoTime.load(std::memory_order_relaxed);
}
__attribute__((used)) int afterglowPart()
{
    return partOneActive ? 1 : 2;
}
__attribute__((used)) int afterglowMonster()
{
    return monsterColumn * 16 + monsterRow;
}
__attribute__((used)) int afterglowDyingMonster()
{
    return dyingAlpha > 0 ? dyingColumn * 16 + dyingRow : -1;
}
}

static int runPage(const Invocation& line)
{
    // The page's canvas is the window, in the page or full screen as the page sets it; the pack is the
    // file data of the working folder, as the page wrote it.
    DisplayOptions display;
    display.kind = DisplayKind::window;
    setPackLocation("", "", "");
    // The game's folder holds its sound library beside the program: the probe finds it there, and the
    // library's entries are the ones built in.
    if (line.has("--game"))
        if (std::FILE* library = std::fopen(("/" + libraryFileName()).c_str(), "w"))
            std::fclose(library);
    if (line.has("--at")) {
        int part = int(wholeValue(line, "--part", 1));
        startShellProgram(display);
        stills = stillsPlan(stillTimes(line.value("--at")), part, clockOfPart(part));
        afterglowNextStill();
        return 0;
    }
    if (line.has("--benchmark")) {
        startShellProgram(display);
        runBenchmark();
        endProgram(0);
    }
    runShell(display);
}

static const char pageHelp[] =
    "usage: afterglow [--game | --at T[,T...] [--part P] | --benchmark]\n\n"
    "The demo in a web page, over the pack 'data' that the page puts in the program's own folder.\n\n"
    "  --game            the game, its sound library built in\n"
    "  --at T[,T...]     the stills at these clock values of part P, as afterglow-render --at draws them\n"
    "  --part P          1 or 2 (default 1)\n"
    "  --benchmark       every scene's frames drawn back to back, timed\n";

int main(int argc, char** argv)
{
    programName = "afterglow";
    std::vector<OptionSpec> options = {
        {.name = "--game"},
        {.name = "--at", .valueName = "T[,T...]", .form = ValueForm::custom, .check = stillTimesFit,
         .accepts = "clock values from 0 in ascending order, such as 900 or 900,1500.5"},
        {.name = "--part", .valueName = "P", .form = ValueForm::whole, .low = 1, .high = 2},
        {.name = "--benchmark"},
    };
    std::vector<OptionPair> conflicts = {{"--game", "--at"}, {"--game", "--benchmark"}, {"--at", "--benchmark"}};
    std::vector<OptionPair> needs = {{"--part", "--at"}};
    ToolSpec page = {"afterglow", pageHelp, {{nullptr, 0, 0, options, pageHelp, runPage, conflicts, needs}},
                     nullptr, true};
    return runCommandLine(page, argc, argv);
}
