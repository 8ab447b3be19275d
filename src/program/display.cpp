#include "program/display.h"
#include "shell/shell.h"

#include "platform/window_system.h"

#include <cstdio>
#include <cstdlib>

const char* const displayUsage =
    "The picture is 640x480. Without options it plays full screen at the display's own resolution, without\n"
    "changing the display's mode: the picture is scaled to the largest 4:3 rectangle that fits, with black\n"
    "bars beside or above it.\n"
    "\n"
    "  --mode-switch    switch the display to 640x480, as the demo first did, and give the desktop its mode\n"
    "                   back at the end; where the display has no 640x480 mode (Wayland), plays as without\n"
    "                   options\n"
    "  --window[=WxH]   play in an ordinary resizable window, WxH large (default: the largest multiple of\n"
    "                   320x240 that fits in about 80% of the desktop, 960x720 on 1920x1080), the picture\n"
    "                   scaled to fit it; a window larger than the desktop is made smaller to fit it\n"
    "  --no-vsync       draw as fast as possible instead of in step with the display, for benchmarks\n"
    "\n"
    "Alt+Enter or F11 switches between full screen and a window, which comes back where it was. Frames are\n"
    "shown in step with the display (adaptive vsync where the driver has it). The demo keeps time by its\n"
    "music and the game by the clock, 60 steps a second, so both play at the same speed at any frame rate.\n";

std::atomic<bool> displayModeSwitched{false};
bool windowShowedPicture = false;
static DisplayOptions chosen;
static bool fullscreen = false;

static bool parseSize(const char* text, int32_t& width, int32_t& height)
{
    char* end = nullptr;
    long w = std::strtol(text, &end, 10);
    if (end == text || *end != 'x')
        return false;
    const char* second = end + 1;
    long h = std::strtol(second, &end, 10);
    if (end == second || *end || w < 160 || w > 16384 || h < 120 || h > 16384)
        return false;
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

OptionsResult parseDisplayOptions(int argc, char** argv, DisplayOptions& options, std::string& message)
{
    bool kindGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        DisplayKind kind;
        if (arg == "--help" || arg == "-h")
            return OptionsResult::help;
        if (arg == "--no-vsync") {
            options.vsync = false;
            continue;
        }
        if (arg == "--mode-switch") {
            kind = DisplayKind::modeSwitch;
        } else if (arg == "--window") {
            kind = DisplayKind::window;
        } else if (arg.starts_with("--window=")) {
            kind = DisplayKind::window;
            if (!parseSize(argv[i] + 9, options.windowWidth, options.windowHeight)) {
                message = "--window=WxH takes a size such as 1280x960, from 160x120 to 16384x16384, not '" +
                          arg.substr(9) + "'";
                return OptionsResult::error;
            }
        } else {
            message = "unknown argument '" + arg + "'";
            return OptionsResult::error;
        }
        if (kindGiven && kind != options.kind) {
            message = "--window and --mode-switch do not go together";
            return OptionsResult::error;
        }
        kindGiven = true;
        options.kind = kind;
    }
    return OptionsResult::run;
}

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
