// A window system for the shell's tests: no window. It keeps the calls made to it, answers as the test
// sets it up, hands out the events the test queues, and runs a clock that only waits move on.
#pragma once

#include "render/picture.h"
#include "shell/shell.h"

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

struct TestWindow {
    bool has640x480 = true;             // the display offers an exact 640x480 mode
    std::vector<int32_t> refusedIntervals;  // swap intervals the driver refuses
    int32_t desktopWidth = 1920, desktopHeight = 1080;
    WindowGeometry geometry = {1920, 1080, 1920, 1080};
    bool keepsPicture = false;          // the window system keeps the window's picture (a compositor)
    std::deque<ShellEvent> events;      // handed out in order; quit and close requests pushed join them
    // Events that arrive once the clock reaches their moment, in order of their moments.
    std::deque<std::pair<int64_t, ShellEvent>> later;
    int64_t now = 0;                    // the monotonic clock in nanoseconds; a wait with no event moves it on,
                                        // up to the moment of the next later event at most
    bool boxHolds = false;              // a message box holds its thread for a minute, then ends the process with 99
    bool echo = false;                  // every call also goes to standard error, for death tests
    std::vector<std::string> calls;     // "createWindow 640x480 fullscreen", "setSwapInterval -1", ...
};

extern TestWindow testWindow;

void resetTestWindow();
std::string testWindowCalls();  // the calls, one a line, for messages
