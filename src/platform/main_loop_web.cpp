// The main loop in a web page: one step for each frame the browser draws (requestAnimationFrame), its own
// event loop, the page's clicks and the clock's timers in between. The end tells the page, which makes a
// new program for the next start.
#include "platform/main_loop.h"
#include "platform/page.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

static bool (*loopStep)() = nullptr;
static int (*loopEnd)() = nullptr;

static void frame()
{
    if (!loopStep())
        endProgram(loopEnd());
}

void runMainLoop(bool (*step)(), int (*end)())
{
    loopStep = step;
    loopEnd = end;
    // Unwinds the caller's stack back to the browser, which then calls frame at every frame it draws.
    emscripten_set_main_loop(frame, 0, 1);
    __builtin_unreachable();
}

void endProgram(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    emscripten_cancel_main_loop();
    tellPage("afterglowEnded", std::to_string(status).c_str());
    // Unwinds to the browser's event loop; the runtime stops, its timers and callbacks with it.
    emscripten_force_exit(status);
}

bool platformHasThreads()
{
    return false;
}
