// The shell's platform calls as the page implements them: messages go to the page's box and to the
// browser's console, the pack is the file the page put in the program's file system, and the clock ticks
// from the frame callback instead of a thread of its own.
#include "platform/web/web_platform.h"

#include "clock/clock.h"
#include "shell/shell.h"

#include <SDL2/SDL.h>
#include <emscripten.h>

#include <cstdio>

static bool clockStarted = false;
static double nextTickAt = 0;

void startClockThread()
{
    clockStarted = true;
    nextTickAt = emscripten_get_now();
}

// A page in the background gets no frames for a while; the clock then picks up from now instead of
// catching up on every tick it missed, which the music position makes up for anyway.
constexpr int maximumTicksAtOnce = 8;

void runDueClockTicks(double nowMilliseconds)
{
    if (!clockStarted)
        return;
    for (int ticks = 0; nowMilliseconds >= nextTickAt; ++ticks) {
        if (ticks == maximumTicksAtOnce) {
            nextTickAt = nowMilliseconds;
            break;
        }
        clockTick();
        nextTickAt += tickInterval.load(std::memory_order_relaxed);
    }
}

EM_JS(void, callPageMessage, (const char* title, const char* text), {
    if (Module.afterglowMessage)
        Module.afterglowMessage(UTF8ToString(title), UTF8ToString(text));
});

EM_JS(void, callPageEnded, (int status), {
    if (Module.afterglowEnded)
        Module.afterglowEnded(status);
});

EM_JS(void, callPageFrameReady, (int index), {
    if (Module.afterglowFrameReady)
        Module.afterglowFrameReady(index);
});

void pageShowMessage(const char* title, const char* text) { callPageMessage(title, text); }
void pageFrameReady(int index) { callPageFrameReady(index); }

// The sound stops with the demo, the frame callback ends, and the page is told; the runtime is left
// behind, since the page makes a new one for the next start.
void pageEnded(int status)
{
    emscripten_cancel_main_loop();
    SDL_CloseAudio();
    SDL_Quit();
    callPageEnded(status);
}

void presentFrame() {}  // the browser shows what was drawn once the callback returns

void showMessage(const char* title, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", title, text);
    pageShowMessage(title, text);
}

static bool quitPosted = false;

void postQuit()
{
    quitPosted = true;
}

bool quitRequested()
{
    return quitPosted;
}

void fatalError(const char* text)
{
    showMessage("afterglow", text);
    pageEnded(1);
    // Unwinds the program out of whatever called it, to the browser's event loop.
    emscripten_force_exit(1);
    __builtin_unreachable();
}

// The page writes the pack into the working folder of the program's file system under the name the
// desktop program reads there, so that messages name it as the desktop's do.
std::string packFilePath(const char* name)
{
    return windowsFileName(name);
}

// One thread in the page: the start-up loads in order.
bool makeThreadGlContext()
{
    return false;
}

void releaseThreadGlContext() {}

extern "C" int malloc_trim(size_t)
{
    return 0;
}
