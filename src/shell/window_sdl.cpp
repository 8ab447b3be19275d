// The window system on SDL2: one window with a double-buffered compatibility GL context, full screen at
// the desktop's size, at a switched 640x480 mode or windowed, and its events. SDL stays in this file; the
// rest of the system sees the shell's headers only.
#include "shell/shell.h"
#include "shell/window_system.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static SDL_Window* mainWindow = nullptr;
static SDL_GLContext glContext = nullptr;
static Uint32 closeRequestEvent = 0;
static int windowedWidth = 640, windowedHeight = 480;  // the window's size outside full screen

// The displays SDL looks for, as the environment names them, so that a missing one is named.
static std::string displaysTried()
{
    std::string text;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            text += std::string(text.empty() ? "" : ", ") + name + " is '" + value + "'";
        else if (std::strcmp(name, "SDL_VIDEODRIVER") != 0)
            text += std::string(text.empty() ? "" : ", ") + name + " is not set";
    }
    return text;
}

bool openWindowSystem(std::string& error)
{
    // The program's own thread waits for SIGINT, SIGTERM and SIGHUP; SDL would turn them into a quit
    // event that nothing reads while loading or while a message box is open.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without poll sentinels every queued event, including the ones the loop itself pushes (the close
    // request, the quit), is handled before the next frame; with them a frame slips in after each push,
    // so an Escape pressed during loading would still let frames be drawn.
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string(SDL_GetError()) + " (" + displaysTried() + ")";
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; the window would never become active,
    // so no frame would be drawn and the demo would never end.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        error = std::string("no X11 or Wayland display to show a window on (SDL's video driver is '") + driver +
                "'; " + displaysTried() + ")";
        SDL_Quit();
        return false;
    }
    closeRequestEvent = SDL_RegisterEvents(1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 1);
    return true;
}

bool createWindow(int32_t width, int32_t height, bool fullscreen, std::string& error)
{
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
    windowedWidth = width;
    windowedHeight = height;
    SDL_Rect place = {int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), width, height};
    // A full-screen window is made as large as the display: window managers show it full screen from its
    // first frame, and where none runs, no one else would make it so.
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_GetDisplayBounds(0, &place);
    }
    mainWindow = SDL_CreateWindow("afterglow", place.x, place.y, place.w, place.h, flags);
    if (!mainWindow) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(mainWindow, 160, 120);
    SDL_ShowCursor(SDL_DISABLE);
    glContext = SDL_GL_CreateContext(mainWindow);
    if (!glContext)
        std::fprintf(stderr, "%s: no OpenGL context: %s\n", programName, SDL_GetError());
    SDL_GL_MakeCurrent(mainWindow, glContext);
    return true;
}

static bool isFullscreen()
{
    return SDL_GetWindowFlags(mainWindow) & SDL_WINDOW_FULLSCREEN;
}

// The size a user gave the window is the one it gets back after full screen.
static void keepWindowedSize()
{
    if (!isFullscreen())
        SDL_GetWindowSize(mainWindow, &windowedWidth, &windowedHeight);
}

// Only an exact 640x480 mode is taken: a nearby mode would change the picture's proportions.
static bool find640x480(int display, SDL_DisplayMode& mode)
{
    SDL_DisplayMode wanted = {SDL_PIXELFORMAT_RGB888, 640, 480, 0, nullptr};
    return SDL_GetClosestDisplayMode(display, &wanted, &mode) && mode.w == 640 && mode.h == 480;
}

bool hasDisplayMode640x480()
{
    SDL_DisplayMode mode;
    return find640x480(0, mode);
}

bool enterDisplayMode640x480()
{
    keepWindowedSize();
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(mainWindow);
    return find640x480(display < 0 ? 0 : display, mode) && SDL_SetWindowDisplayMode(mainWindow, &mode) == 0 &&
           SDL_SetWindowFullscreen(mainWindow, SDL_WINDOW_FULLSCREEN) == 0;
}

void enterDesktopFullscreen()
{
    keepWindowedSize();
    SDL_SetWindowFullscreen(mainWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void leaveFullscreen()
{
    restoreDesktopMode();
    SDL_SetWindowSize(mainWindow, windowedWidth, windowedHeight);
    SDL_SetWindowPosition(mainWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// Leaving full screen gives the desktop its own mode back where it was switched. Resizing the window, as
// leaveFullscreen does, would wait for the window manager.
void restoreDesktopMode()
{
    SDL_SetWindowFullscreen(mainWindow, 0);
}

bool setSwapInterval(int32_t interval)
{
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void desktopSize(int32_t& width, int32_t& height)
{
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0) {
        width = bounds.w;
        height = bounds.h;
    }
}

WindowGeometry windowGeometry()
{
    WindowGeometry geometry{640, 480, 640, 480};
    SDL_GetWindowSize(mainWindow, &geometry.windowWidth, &geometry.windowHeight);
    SDL_GL_GetDrawableSize(mainWindow, &geometry.drawableWidth, &geometry.drawableHeight);
    return geometry;
}

// The shell's event for an SDL event; false for one it does not use.
static bool translate(const SDL_Event& e, ShellEvent& event)
{
    event = {};
    switch (e.type) {
    case SDL_QUIT:
        event.kind = ShellEventKind::quit;
        return true;
    case SDL_MOUSEMOTION:
        event = {ShellEventKind::mouseMove, e.motion.x, e.motion.y};
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT)
            return false;
        event = {e.type == SDL_MOUSEBUTTONDOWN ? ShellEventKind::leftDown : ShellEventKind::leftUp, e.button.x,
                 e.button.y};
        return true;
    case SDL_KEYDOWN: {
        SDL_Keycode key = e.key.keysym.sym;
        bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
        if (key == SDLK_F11 || (enter && (e.key.keysym.mod & KMOD_ALT))) {
            if (e.key.repeat)  // a held key switches once
                return false;
            event.kind = ShellEventKind::toggleFullscreen;
            return true;
        }
        event.kind = ShellEventKind::keyDown;
        event.escape = key == SDLK_ESCAPE;
        return true;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            event.kind = ShellEventKind::activate;
            event.active = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            event.kind = ShellEventKind::closeRequest;
            return true;
        }
        return false;
    default:
        if (e.type != closeRequestEvent)
            return false;
        event.kind = ShellEventKind::closeRequest;
        return true;
    }
}

bool pollWindowEvent(ShellEvent& event)
{
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (translate(e, event))
            return true;
    return false;
}

void waitWindowEvent(int64_t deadline)
{
    // Whole milliseconds, rounded up: waking a little late keeps the schedule, waking early would spin.
    int64_t left = deadline - monotonicNanoseconds();
    if (left > 0)
        SDL_WaitEventTimeout(nullptr, int((left + 999'999) / 1'000'000));
}

void pushWindowEvent(ShellEventKind kind)
{
    SDL_Event e{};
    e.type = kind == ShellEventKind::quit ? Uint32(SDL_QUIT) : closeRequestEvent;
    SDL_PushEvent(&e);
}

int64_t monotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void swapWindow()
{
    SDL_GL_SwapWindow(mainWindow);
}

void hideCursor()
{
    SDL_ShowCursor(SDL_DISABLE);
}

void showMessageBox(const char* title, const char* text)
{
    // The box belongs to the window so that it shows above it, full screen too.
    SDL_ShowCursor(SDL_ENABLE);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, mainWindow);
    SDL_ShowCursor(SDL_DISABLE);
}

void closeWindowSystem()
{
    SDL_GL_MakeCurrent(mainWindow, nullptr);
    if (glContext)
        SDL_GL_DeleteContext(glContext);
    if (mainWindow)
        SDL_DestroyWindow(mainWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
