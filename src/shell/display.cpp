/*
 * Chooses how the picture gets onto the display and paces the frames. parseDisplayOptions fills a
 * DisplayOptions, openDisplay keeps a copy and makes the window from it, and toggleFullscreen
 * later goes back to that copy to enter full screen the same way. displayModeSwitched records that
 * the desktop's own mode is still owed back, which restoreDisplayMode settles once. frameWait
 * stands apart and works only on the FramePace handed to it.
 */
#include "shell/display.h"
#include "shell/shell.h"

#include "shell/window_system.h"

#include <cstdio>
#include <cstdlib>

const char* const displayUsage =
    "The picture is 640x480. Without options it plays full screen at the display's own resolution, without\n"
    "changing the display's mode: the picture is scaled to the largest 4:3 rectangle that fits, with black\n"
    "bars beside or above it.\n"
    "\n"
    "  --mode-switch    switch the display to 640x480, as the demo first did, and give the desktop its mode\n"
    "                   back at the end; where the display has no 640x480 mode, plays as without options\n"
    "  --window[=WxH]   play in an ordinary resizable window, WxH large (default: the largest multiple of\n"
    "                   640x480 that fits in about 80% of the desktop), the picture scaled to fit it\n"
    "  --no-vsync       draw as fast as possible instead of in step with the display, for benchmarks\n"
    "\n"
    "Alt+Enter or F11 switches between full screen and a window. Frames are shown in step with the\n"
    "display (adaptive vsync where the driver has it); the demo keeps time by its music either way. The\n"
    "game, whose timers count frames, draws at most 60 frames a second on every display.\n";

// True from a successful switch to 640x480 until the mode is given back; atomic, so that another
// thread may read or clear it.
std::atomic<bool> displayModeSwitched{false};
// What openDisplay was asked for, not what it got: after a refused mode switch the kind stays
// modeSwitch, and each later return to full screen tries the switch again.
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

// Arguments are read in order and the first --help or error ends the reading, so "--bad --help" is
// an error. Options before that point have already been written to options.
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
            // 9 is the length of "--window=". An empty size has no digits and is refused.
            if (!parseSize(argv[i] + 9, options.windowWidth, options.windowHeight)) {
                message = "--window=WxH takes a size such as 1280x960, from 160x120 to 16384x16384, not '" +
                          arg.substr(9) + "'";
                return OptionsResult::error;
            }
        } else {
            message = "unknown argument '" + arg + "'";
            return OptionsResult::error;
        }
        // options.kind holds a default before any option sets it, so it counts as a conflict only
        // once kindGiven is true. Repeating the same kind is allowed, and a later --window without
        // a size keeps the earlier one.
        if (kindGiven && kind != options.kind) {
            message = "--window and --mode-switch do not go together";
            return OptionsResult::error;
        }
        kindGiven = true;
        options.kind = kind;
    }
    return OptionsResult::run;
}

// Grows the multiple while the next one still fits in 4/5 of both sides, in whole numbers. On
// 2560x1440, twice passes (6400 <= 10240, 4800 <= 5760) and three times fails on the height (7200
// > 5760), giving 1280x960. The result is at least 640x480, even on a smaller desktop.
void defaultWindowSize(int32_t desktopWidth, int32_t desktopHeight, int32_t& width, int32_t& height)
{
    int32_t times = 1;
    while (640 * (times + 1) * 5 <= desktopWidth * 4 && 480 * (times + 1) * 5 <= desktopHeight * 4)
        ++times;
    width = 640 * times;
    height = 480 * times;
}

static void sayNo640x480()
{
    std::fprintf(stderr, "%s: the display offers no 640x480 mode; playing full screen at its own "
                         "resolution\n", programName);
}

// Ends in full screen either way, falling back to the desktop's resolution if the switch fails.
// Leaves the fullscreen flag to its callers.
static void enterFullscreen()
{
    if (chosen.kind == DisplayKind::modeSwitch) {
        if (enterDisplayMode640x480()) {
            displayModeSwitched = true;
            return;
        }
        sayNo640x480();
    }
    enterDesktopFullscreen();
}

void openDisplay(const DisplayOptions& options)
{
    chosen = options;
    displayModeSwitched = false;
    // A mode can only be set for a window that exists, so the mode switch follows the window; where no
    // such mode exists the window is made as in the default, full screen from the start.
    bool switching = options.kind == DisplayKind::modeSwitch && hasDisplayMode640x480();
    if (options.kind == DisplayKind::modeSwitch && !switching)
        sayNo640x480();
    int32_t width = options.windowWidth, height = options.windowHeight;
    if (switching) {
        width = 640;
        height = 480;
    } else if (width == 0) {
        int32_t desktopWidth = 640, desktopHeight = 480;
        desktopSize(desktopWidth, desktopHeight);
        defaultWindowSize(desktopWidth, desktopHeight, width, height);
    }
    std::string error;
    // Full screen from the start only for the default kind or a mode switch that is not on offer;
    // a real switch starts as a plain 640x480 window.
    if (!createWindow(width, height, options.kind != DisplayKind::window && !switching, error))
        fatalError(("cannot open a window: " + error).c_str());
    fullscreen = options.kind != DisplayKind::window;
    if (switching)
        enterFullscreen();

    // An interval of -1 asks for adaptive vsync; where it is refused, plain vsync is tried before
    // giving up.
    if (!options.vsync)
        setSwapInterval(0);
    else if (!setSwapInterval(-1) && !setSwapInterval(1))
        std::fprintf(stderr, "%s: the driver refuses vsync; frames are drawn as fast as it can\n", programName);
}

void toggleFullscreen()
{
    if (fullscreen) {
        leaveFullscreen();
        // Cleared so that restoreDisplayMode at the end does not give the mode back a second time.
        displayModeSwitched = false;
    } else {
        enterFullscreen();
    }
    fullscreen = !fullscreen;
}

void restoreDisplayMode()
{
    // The exchange reads and clears in one step, so if two threads arrive together only one calls
    // restoreDesktopMode; repeated calls do nothing.
    if (displayModeSwitched.exchange(false))
        restoreDesktopMode();
}

// Returns 0 when a frame is due, and takes its slot, or else the nanoseconds still to wait,
// leaving pace unchanged so the caller can ask again. With origin 0 and slot 1, due is 16,666,666;
// at 10,000,000 the answer is 6,666,666.
int64_t frameWait(FramePace& pace, int64_t now)
{
    constexpr int64_t second = 1'000'000'000, rate = 60;
    // Slot k lies at origin + k/60 s, computed from the origin each time, so the schedule never drifts.
    int64_t due = pace.origin + pace.slot * second / rate;
    if (pace.slot >= 0 && now < due)
        return due - now;
    // A negative slot means no frame has been timed yet. A frame a whole slot or more late starts
    // a new schedule at now; otherwise the missed slots after a pause would all be due at once and
    // run in a burst. A smaller delay keeps the old schedule and is caught up.
    if (pace.slot < 0 || now - due >= second / rate) {
        pace.origin = now;
        pace.slot = 0;
    }
    ++pace.slot;
    return 0;
}
