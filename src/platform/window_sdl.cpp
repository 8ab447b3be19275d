// The window system on SDL2: one window with a double-buffered compatibility GL context, full screen at
// the desktop's size, at a switched 640x480 mode or windowed, and its events. SDL stays in this file; the
// rest of the system sees window_system.h only.
#include "platform/window_system.h"
#include "shell/shell.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static SDL_Window* mainWindow = nullptr;
static SDL_GLContext glContext = nullptr;
static Uint32 closeRequestEvent = 0;
static int windowedWidth = 640, windowedHeight = 480;  // the window's size outside full screen
static int windowedX = 0, windowedY = 0;               // and its place, once it had one outside full screen
static bool windowedPlaceKnown = false;
static bool frameFitted = false;  // the window manager's frame has been seen once and kept on the desktop
static bool compositorRuns = false;  // as last asked: at the window's creation and whenever it became active
// Full screen made by hand on a display without a window manager: the window covers its display.
static bool coversDisplay = false;

static bool onWayland()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "wayland") == 0;
}

// The free area of a display, without the panels that window managers announce.
static SDL_Rect freeArea(int display)
{
    SDL_Rect area = {0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(display, &area) != 0 || area.w <= 0 || area.h <= 0)
        SDL_GetDisplayBounds(display, &area);
    return area;
}

static int windowDisplay()
{
    int display = SDL_GetWindowDisplayIndex(mainWindow);
    return display < 0 ? 0 : display;
}

// A compositor holds every window's last picture: always on Wayland, on X11 where a compositing manager
// owns the screen's selection for it. X11 without one keeps none of a covered window's pixels.
static bool askForCompositor()
{
    if (onWayland())
        return true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(mainWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    char selection[32];
    std::snprintf(selection, sizeof selection, "_NET_WM_CM_S%d", DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection, False)) != None;
}

static bool caughtXError = false;

static int catchXError(Display*, XErrorEvent*)
{
    caughtXError = true;
    return 0;
}

// The window that a window's _NET_SUPPORTING_WM_CHECK names, or None.
static Window checkWindowNamedBy(Display* display, Window window, Atom check)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        named = Window(*reinterpret_cast<const long*>(data));
    if (data)
        XFree(data);
    return named;
}

// Whether a window manager runs, as the display tells it: the root window names a check window that names
// itself. A manager that has gone leaves the root's name behind, of a window that no longer exists. SDL's
// own connection to the display is hidden before a window exists, so this asks on one of its own. Where
// nothing can be asked the answer is yes, and full screen is asked for as ever.
static bool windowManagerRuns()
{
    if (onWayland())
        return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return true;
    bool runs = false;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    Window named = check == None ? None : checkWindowNamedBy(display, DefaultRootWindow(display), check);
    if (named != None) {
        // Error handlers are the whole process's; only this thread talks to X while the handler is swapped.
        XSync(display, False);
        caughtXError = false;
        auto previous = XSetErrorHandler(catchXError);
        runs = checkWindowNamedBy(display, named, check) == named;
        XSync(display, False);
        runs = runs && !caughtXError;
        XSetErrorHandler(previous);
    }
    XCloseDisplay(display);
    return runs;
}

// Full screen where no window manager would answer SDL's request for it: the window moved and sized to
// cover its display. Each is asked only where it changes something, as SDL waits a while for a change.
static void coverDisplay()
{
    SDL_Rect bounds = {0, 0, 640, 480};
    SDL_GetDisplayBounds(windowDisplay(), &bounds);
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(mainWindow, &x, &y);
    SDL_GetWindowSize(mainWindow, &w, &h);
    if (x != bounds.x || y != bounds.y)
        SDL_SetWindowPosition(mainWindow, bounds.x, bounds.y);
    if (w != bounds.w || h != bounds.h)
        SDL_SetWindowSize(mainWindow, bounds.w, bounds.h);
    coversDisplay = true;
}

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
    windowedPlaceKnown = false;
    frameFitted = false;
    SDL_Rect area = freeArea(0);
    SDL_Rect place = {area.x + (area.w - width) / 2, area.y + (area.h - height) / 2, width, height};
    // A full-screen window is made as large as the display: window managers show it full screen from its
    // first frame, and where none runs, that size is the full screen. There, SDL would only wait 100 ms
    // for an answer to its request for full screen that no one gives.
    coversDisplay = fullscreen && !windowManagerRuns();
    if (fullscreen) {
        if (!coversDisplay)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_GetDisplayBounds(0, &place);
    }
    mainWindow = SDL_CreateWindow("afterglow", place.x, place.y, place.w, place.h, flags);
    if (!mainWindow) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(mainWindow, 160, 120);
    compositorRuns = askForCompositor();
    SDL_ShowCursor(SDL_DISABLE);
    glContext = SDL_GL_CreateContext(mainWindow);
    if (!glContext)
        std::fprintf(stderr, "%s: no OpenGL context: %s\n", programName, SDL_GetError());
    SDL_GL_MakeCurrent(mainWindow, glContext);
    return true;
}

static bool isFullscreen()
{
    return coversDisplay || (SDL_GetWindowFlags(mainWindow) & SDL_WINDOW_FULLSCREEN);
}

// The size and place a user gave the window are the ones it gets back after full screen.
static void keepWindowedPlace()
{
    if (isFullscreen())
        return;
    SDL_GetWindowSize(mainWindow, &windowedWidth, &windowedHeight);
    SDL_GetWindowPosition(mainWindow, &windowedX, &windowedY);
    windowedPlaceKnown = true;
}

// Only an exact 640x480 mode is taken: a nearby mode would change the picture's proportions. Wayland lets
// no program change the display's mode: SDL offers modes there, but only stretches the window's picture
// over the whole output, a 4:3 picture to 16:9.
static bool find640x480(int display, SDL_DisplayMode& mode)
{
    SDL_DisplayMode wanted = {SDL_PIXELFORMAT_RGB888, 640, 480, 0, nullptr};
    return !onWayland() && SDL_GetClosestDisplayMode(display, &wanted, &mode) && mode.w == 640 && mode.h == 480;
}

bool hasDisplayMode640x480(std::string& why)
{
    SDL_DisplayMode mode;
    if (find640x480(0, mode))
        return true;
    why = onWayland() ? "Wayland lets no program switch the display's mode" : "the display offers no 640x480 mode";
    return false;
}

bool enterDisplayMode640x480()
{
    keepWindowedPlace();
    SDL_DisplayMode mode;
    return find640x480(windowDisplay(), mode) && SDL_SetWindowDisplayMode(mainWindow, &mode) == 0 &&
           SDL_SetWindowFullscreen(mainWindow, SDL_WINDOW_FULLSCREEN) == 0;
}

void enterDesktopFullscreen()
{
    keepWindowedPlace();
    if (windowManagerRuns())
        SDL_SetWindowFullscreen(mainWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
    else
        coverDisplay();
}

void leaveFullscreen()
{
    // The monitor of the full screen, before leaving it moves the window anywhere.
    SDL_Rect area = freeArea(windowDisplay());
    restoreDesktopMode();
    coversDisplay = false;
    SDL_SetWindowSize(mainWindow, windowedWidth, windowedHeight);
    if (windowedPlaceKnown)
        SDL_SetWindowPosition(mainWindow, windowedX, windowedY);
    else
        SDL_SetWindowPosition(mainWindow, area.x + (area.w - windowedWidth) / 2,
                              area.y + (area.h - windowedHeight) / 2);
}

// A window manager frames the window some time after it is shown, and SDL learns the frame's size from it
// only then: the first time it is known, a window whose frame reaches past the free area is made smaller
// and moved into it. Later sizes and places are the user's.
static void keepFrameOnDesktop()
{
    if (frameFitted || isFullscreen())
        return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(mainWindow, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0)
        return;
    frameFitted = true;
    SDL_Rect area = freeArea(windowDisplay());
    int x = 0, y = 0;
    int32_t w = 0, h = 0;
    SDL_GetWindowPosition(mainWindow, &x, &y);
    SDL_GetWindowSize(mainWindow, &w, &h);
    int roomWidth = area.w - left - right, roomHeight = area.h - top - bottom;
    bool inside = x - left >= area.x && y - top >= area.y && x + w + right <= area.x + area.w &&
                  y + h + bottom <= area.y + area.h;
    if (inside || roomWidth < 160 || roomHeight < 120)
        return;
    if (w > roomWidth || h > roomHeight) {
        fitWindowSize(roomWidth, roomHeight, w, h);
        SDL_SetWindowSize(mainWindow, w, h);
        windowedWidth = w;
        windowedHeight = h;
    }
    SDL_SetWindowPosition(mainWindow, area.x + left + (roomWidth - w) / 2, area.y + top + (roomHeight - h) / 2);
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
    SDL_Rect area = freeArea(0);
    width = area.w;
    height = area.h;
}

bool windowKeepsItsPicture()
{
    return compositorRuns;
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
        keepFrameOnDesktop();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            event.kind = ShellEventKind::expose;
            return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // A compositing manager may have come or gone; asked only now, as each time costs a round trip.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                compositorRuns = askForCompositor();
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
