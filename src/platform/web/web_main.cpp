// The page's program: the WebGL 2 context on the page's canvas with the GL 1.1 layer over it, the demo's
// start-up in order, then one frame per browser frame. With --at T[,T...] [--part P] it draws the stills
// that afterglow-render --at draws and stops; with --benchmark it draws frames back to back for the page's
// benchmark instead of waiting for the display; with --game it plays the game, its sound library built in.
#include "archive/archive.h"
#include "clock/clock.h"
#include "clock/mp3.h"
#include "clock/timeline_numbers.h"
#include "demo/demo.h"
#include "demo/manifest.h"
#include "demo/timeline.h"
#include "game/frame.h"
#include "game/game.h"
#include "game/library.h"
#include "platform/gl_webgl2/gl11_layer.h"
#include "platform/web/web_platform.h"
#include "render/picture.h"
#include "shell/shell.h"
#include "frame_plan.h"

#include <GL/gl.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static const char* canvasTarget = "#canvas";
static int32_t drawableWidth = 0, drawableHeight = 0;

// The picture follows the canvas's size, which the page sets from its box and the device's pixel ratio.
static void beginFrame()
{
    int width = 0, height = 0;
    emscripten_get_canvas_element_size(canvasTarget, &width, &height);
    if (width != drawableWidth || height != drawableHeight) {
        drawableWidth = width;
        drawableHeight = height;
        setPictureDrawable(width, height);
    }
    clearPictureBars();
}

static WindowGeometry canvasGeometry()
{
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(canvasTarget, &cssWidth, &cssHeight);
    return {int32_t(cssWidth), int32_t(cssHeight), drawableWidth, drawableHeight};
}

static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* mouse, void*)
{
    ShellEvent event{ShellEventKind::mouseMove};
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN || type == EMSCRIPTEN_EVENT_MOUSEUP) {
        if (mouse->button != 0)
            return EM_FALSE;
        event.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? ShellEventKind::leftDown : ShellEventKind::leftUp;
    }
    event.x = int32_t(mouse->targetX);
    event.y = int32_t(mouse->targetY);
    windowToPicture(canvasGeometry(), event.x, event.y);
    handleShellEvent(event);
    return EM_TRUE;
}

static void frame()
{
    if (quitRequested()) {
        pageEnded(0);
        return;
    }
    runDueClockTicks(emscripten_get_now());
    beginFrame();
    renderFrame();
}

// The scenes the native scene benchmark draws, at the same clock values: each frame finished before the
// next, back to back, without waiting for the display. The report goes to the page as JSON.
struct BenchmarkScene {
    const char* name;
    int part;
    float time;
};
// Part 0 is an empty frame, only cleared: what every frame costs before it draws anything.
constexpr BenchmarkScene benchmarkScenes[] = {
    {"empty frame", 0, 0}, {"ship", 1, 450}, {"city", 1, 1500}, {"morph", 1, 2600},
    {"opening title", 2, 100}, {"picture show", 2, 1500}, {"end title", 2, 3100},
};
constexpr int benchmarkFrames = 60, benchmarkWarmUp = 5;

EM_JS(void, callPageBenchmark, (const char* report), {
    if (Module.afterglowBenchmark)
        Module.afterglowBenchmark(UTF8ToString(report));
});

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
                started = emscripten_get_now();
            demoTime.store(scene.time);
            beginFrame();
            if (scene.part == 0)
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            else
                renderFrame();
            // A browser's glFinish returns before the drawing is done; reading a pixel waits for it.
            uint8_t pixel[4];
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        }
        double milliseconds = (emscripten_get_now() - started) / benchmarkFrames;
        char entry[128];
        std::snprintf(entry, sizeof entry, "%s{\"scene\": \"%s\", \"part\": %d, \"time\": %.0f, \"ms\": %.3f}",
                      report.size() > 1 ? ", " : "", scene.name, scene.part, double(scene.time), milliseconds);
        report += entry;
    }
    report += "]";
    callPageBenchmark(report.c_str());
    pageEnded(0);
}

static void drawNextStill();

// What the page calls: Escape and the end of full screen stop the demo; the clock is read by the tests.
extern "C" {
EMSCRIPTEN_KEEPALIVE void afterglowStop()
{
    pageEnded(0);
}
EMSCRIPTEN_KEEPALIVE float afterglowClock()
{
    return demoTime.load(std::memory_order_relaxed);
}
EMSCRIPTEN_KEEPALIVE void afterglowNextStill()
{
    drawNextStill();
}
// The game's monster as column * 16 + row, and the one dying after a hit, or -1 while none is.
EMSCRIPTEN_KEEPALIVE int afterglowMonster()
{
    return monsterColumn * 16 + monsterRow;
}
EMSCRIPTEN_KEEPALIVE int afterglowDyingMonster()
{
    return dyingAlpha > 0 ? dyingColumn * 16 + dyingRow : -1;
}
EMSCRIPTEN_KEEPALIVE int afterglowPart()
{
    return partOneActive ? 1 : 2;
}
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

// The stills of --at, in ascending order, each drawn as afterglow-render draws it: the part played from its
// start at 30 frames a second, the frames between skipped but the one before the still. The page reads
// each from the canvas and asks for the next.
static FramePlan stills;
static Player stillPlayer;
static size_t nextStill = 0;

static void drawNextStill()
{
    if (nextStill == stills.captured.size()) {
        pageEnded(0);
        return;
    }
    playTo(stillPlayer, stills, stills.captured[nextStill], true);
    glFinish();
    pageFrameReady(int(nextStill++));
}

// The clock values of the list, up to the first that is not a number above the one before it: the stills
// are drawn in the order the part reaches them.
static std::vector<StillTime> stillTimes(const char* list)
{
    std::vector<StillTime> times;
    for (const char* at = list; *at;) {
        char* end = nullptr;
        double value = std::strtod(at, &end);
        if (end == at || value < 0 || (!times.empty() && value <= times.back().value))
            break;
        times.push_back({std::string(at, size_t(end - at)), value});
        at = *end == ',' ? end + 1 : end;
    }
    return times;
}

int main(int argc, char** argv)
{
    const char* at = nullptr;
    int part = 1;
    bool benchmark = false, game = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--at") && i + 1 < argc)
            at = argv[++i];
        else if (!std::strcmp(argv[i], "--part") && i + 1 < argc)
            part = std::atoi(argv[++i]) == 2 ? 2 : 1;
        else if (!std::strcmp(argv[i], "--benchmark"))
            benchmark = true;
        else if (!std::strcmp(argv[i], "--game"))
            game = true;
    }
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // Opaque, no multisampling, depth and stencil: the desktop's framebuffer. A still is read back after
    // its callback, so only then is the drawing kept.
    attributes.alpha = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;
    attributes.preserveDrawingBuffer = at ? EM_TRUE : EM_FALSE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvasTarget, &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS)
        fatalError("this browser gives the page no WebGL 2 context, which the demo draws with");
    loadWebGlCalls();
    std::string error;
    if (!startGl11Layer(error))
        fatalError(("cannot draw with this browser's WebGL 2: " + error).c_str());
    emscripten_set_mousemove_callback(canvasTarget, nullptr, EM_TRUE, onMouse);
    emscripten_set_mousedown_callback(canvasTarget, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(canvasTarget, nullptr, EM_TRUE, onMouse);
    appActive = 1;
    beginFrame();  // the loading picture lands in the picture, with black bars around it
    descrambleLibraryNames();
    if (game) {
        // The library's file in the program's folder, where the probe looks for it.
        playGame();
        if (std::FILE* marker = std::fopen(("/" + libraryFileName()).c_str(), "w"))
            std::fclose(marker);
    }
    initDemo();
    if (at) {
        stills = stillsPlan(stillTimes(at), part, clockOfPart(part));
        drawNextStill();
        return 0;
    }
    if (benchmark) {
        runBenchmark();
        return 0;
    }
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
