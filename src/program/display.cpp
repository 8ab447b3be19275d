#include "program/display.h"

#include "platform/window_system.h"
#include "shell/shell.h"

#include <cstdio>
#include <string>

std::atomic<bool> displayModeSwitched{false};
bool windowShowedPicture = false;
static DisplayOptions chosen;
static bool fullscreen = false;

void defaultWindowSize(int32_t desktopWidth, int32_t desktopHeight, int32_t& width, int32_t& height)
{
    // Half steps of 640x480: whole multiples alone leave a 1080p desktop with 640x480, 44% of its height.
    int32_t halves = 2;
    while (320 * (halves + 1) * 5 <= desktopWidth * 4 && 240 * (halves + 1) * 5 <= desktopHeight * 4)
        ++halves;
    width = 320 * halves;
    height = 240 * halves;
}

static void sayNo640x480(const std::string& why)
{
    std::fprintf(stderr, "%s: %s; playing full screen at the display's own resolution\n", programName, why.c_str());
}

static void enterFullscreen()
{
    if (chosen.kind == DisplayKind::modeSwitch) {
        if (enterDisplayMode640x480()) {
            displayModeSwitched = true;
            return;
        }
        sayNo640x480("the display refused its 640x480 mode");
    }
    enterDesktopFullscreen();
}

void openDisplay(const DisplayOptions& options)
{
    chosen = options;
    displayModeSwitched = false;
    windowShowedPicture = false;
    // A mode can only be set for a window that exists, so the mode switch follows the window; where no
    // such mode exists the window is made as in the default, full screen from the start.
    std::string why;
    bool switching = options.kind == DisplayKind::modeSwitch && hasDisplayMode640x480(why);
    if (options.kind == DisplayKind::modeSwitch && !switching) {
        sayNo640x480(why);
        chosen.kind = DisplayKind::desktop;  // Alt+Enter back to full screen does not try again either
    }
    int32_t width = options.windowWidth, height = options.windowHeight;
    int32_t desktopWidth = 640, desktopHeight = 480;
    desktopSize(desktopWidth, desktopHeight);
    if (switching) {
        width = 640;
        height = 480;
    } else if (width == 0) {
        defaultWindowSize(desktopWidth, desktopHeight, width, height);
    } else {
        // A window larger than the desktop would open partly off it, out of reach of its own frame.
        int32_t askedWidth = width, askedHeight = height;
        fitWindowSize(desktopWidth, desktopHeight, width, height);
        if (width != askedWidth || height != askedHeight)
            std::fprintf(stderr, "afterglow: a %dx%d window does not fit the desktop's %dx%d; it opens at %dx%d\n",
                         askedWidth, askedHeight, desktopWidth, desktopHeight, width, height);
    }
    std::string error;
    if (!createWindow(width, height, options.kind != DisplayKind::window && !switching, error))
        fatalError(("cannot open a window: " + error).c_str());
    fullscreen = options.kind != DisplayKind::window;
    if (switching)
        enterFullscreen();

    if (!options.vsync)
        setSwapInterval(0);
    else if (!setSwapInterval(-1) && !setSwapInterval(1))
        std::fprintf(stderr, "%s: the driver refuses vsync; frames are drawn as fast as it can\n", programName);
}

void toggleFullscreen()
{
    if (fullscreen) {
        leaveFullscreen();
        displayModeSwitched = false;
    } else {
        enterFullscreen();
    }
    fullscreen = !fullscreen;
}

void restoreDisplayMode()
{
    if (displayModeSwitched.exchange(false))
        restoreDesktopMode();
}
