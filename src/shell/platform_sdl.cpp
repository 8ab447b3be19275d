// The real program's platform layer on SDL2: one borderless 640x480 window at the origin, the display
// switched to 640x480 where it offers that mode, a double-buffered compatibility GL context, and the
// message loop. SDL stays in this file; the rest of the system sees the shell's header only.
#include "demo/demo.h"
#include "game/game.h"
#include "shell/platform.h"
#include "shell/shell.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static SDL_Window* mainWindow = nullptr;
static SDL_GLContext glContext = nullptr;
static bool videoReady = false;
static Uint32 closeRequestEvent = 0;

static void createMainWindow()
{
    // Without poll sentinels every queued event, including the ones the loop itself pushes (the close
    // request, the quit), is handled before the next frame; with them a frame slips in after each push,
    // so an Escape pressed during loading would still let frames be drawn.
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "afterglow: cannot open a display: %s\n", SDL_GetError());
        std::exit(1);
    }
    // Without a display SDL falls back to drivers that show nothing; the window would never become active,
    // so no frame would be drawn and the demo would never end.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr, "afterglow: cannot open a display: no X11 or Wayland display to show a window on "
                             "(SDL's video driver is '%s')\n", driver);
        SDL_Quit();
        std::exit(1);
    }
    videoReady = true;
    closeRequestEvent = SDL_RegisterEvents(1);

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 1);

    mainWindow = SDL_CreateWindow("", 0, 0, 640, 480,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                      SDL_WINDOW_SHOWN);
    if (!mainWindow)
        fatalError(SDL_GetError());
    SDL_ShowCursor(SDL_DISABLE);
}

static void switchDisplayMode()
{
    // Only an exact 640x480 mode is taken: a nearby mode would change the picture's proportions. Without
    // it the window stays where it is, at the desktop's top-left corner.
    SDL_DisplayMode wanted = {SDL_PIXELFORMAT_RGB888, 640, 480, 0, nullptr};
    SDL_DisplayMode closest;
    int display = SDL_GetWindowDisplayIndex(mainWindow);
    if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest) && closest.w == 640 &&
        closest.h == 480 && SDL_SetWindowDisplayMode(mainWindow, &closest) == 0 &&
        SDL_SetWindowFullscreen(mainWindow, SDL_WINDOW_FULLSCREEN) == 0)
        return;
    std::fprintf(stderr, "afterglow: the display offers no 640x480 mode; running in a window\n");
    SDL_SetWindowPosition(mainWindow, 0, 0);
}

static void initDisplay()
{
    switchDisplayMode();
    glContext = SDL_GL_CreateContext(mainWindow);
    if (!glContext)
        std::fprintf(stderr, "afterglow: no OpenGL context: %s\n", SDL_GetError());
    SDL_GL_MakeCurrent(mainWindow, glContext);
    SDL_GL_SetSwapInterval(0);  // no frame limiter; drivers that insist on vsync keep it
    int width = 640, height = 480;
    SDL_GL_GetDrawableSize(mainWindow, &width, &height);
    glViewport(0, 0, width, height);
    descrambleLibraryNames();
}

static void shutdownDisplay()
{
    if (!videoReady)
        return;
    videoReady = false;
    SDL_GL_MakeCurrent(mainWindow, nullptr);
    if (glContext)
        SDL_GL_DeleteContext(glContext);
    if (mainWindow) {
        SDL_SetWindowFullscreen(mainWindow, 0);  // gives the desktop its own mode back
        SDL_DestroyWindow(mainWindow);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Ends the process without running static destructors: the clock thread and the audio output are still
// running and must not see the state they read torn down under them.
[[noreturn]] static void endProcess(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

static ShellAction dispatchEvent(const SDL_Event& e)
{
    ShellEvent event{};
    switch (e.type) {
    case SDL_MOUSEMOTION:
        event = {ShellEventKind::mouseMove, e.motion.x, e.motion.y};
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT)
            return ShellAction::none;
        event = {e.type == SDL_MOUSEBUTTONDOWN ? ShellEventKind::leftDown : ShellEventKind::leftUp, e.button.x,
                 e.button.y};
        break;
    case SDL_KEYDOWN:
        event.kind = ShellEventKind::keyDown;
        event.escape = e.key.keysym.sym == SDLK_ESCAPE;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            event.kind = ShellEventKind::activate;
            event.active = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            event.kind = ShellEventKind::closeRequest;
        } else {
            return ShellAction::none;
        }
        break;
    default:
        if (e.type != closeRequestEvent)
            return ShellAction::none;
        event.kind = ShellEventKind::closeRequest;
        break;
    }
    return handleShellEvent(event);
}

static void runMessageLoop()
{
    for (;;) {
        SDL_Event e;
        if (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT)
                return;
            ShellAction action = dispatchEvent(e);
            if (action == ShellAction::requestClose) {
                SDL_Event close{};
                close.type = closeRequestEvent;
                SDL_PushEvent(&close);
            } else if (action == ShellAction::quit) {
                postQuit();
            }
            continue;
        }
        if (appActive) {
            renderFrame();
            SDL_GL_SwapWindow(mainWindow);
        } else {
            // Nothing is drawn while inactive; wait for the next event instead of spinning a core.
            SDL_WaitEventTimeout(nullptr, 10);
        }
    }
}

void presentFrame()
{
    SDL_ShowCursor(SDL_DISABLE);
    SDL_GL_SwapWindow(mainWindow);
}

void postQuit()
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void showMessage(const char* title, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", title, text);
    if (videoReady) {
        // The box belongs to the full-screen window so that it shows above it.
        SDL_ShowCursor(SDL_ENABLE);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, mainWindow);
        SDL_ShowCursor(SDL_DISABLE);
    }
}

void fatalError(const char* text)
{
    showMessage("afterglow", text);
    shutdownDisplay();
    endProcess(1);
}

void runShell()
{
    createMainWindow();
    initDisplay();
    initDemo();
    runMessageLoop();
    shutdownDisplay();
    endProcess(0);
}
