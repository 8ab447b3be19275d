// How the real program shows its picture: the window it asks for and its size on the desktop, vsync, and
// the switch between window and full screen. Written over the window system, so that tests run it against
// a stand-in.
#pragma once

#include <atomic>
#include <cstdint>

enum class DisplayKind {
    desktop,     // full screen at the display's own resolution, no mode change
    modeSwitch,  // the display switched to 640x480, where it has that mode
    window,      // an ordinary window
};

struct DisplayOptions {
    DisplayKind kind = DisplayKind::desktop;
    int32_t windowWidth = 0, windowHeight = 0;  // --window=WxH; 0: the default size
    bool vsync = true;
};

// The largest multiple of 320x240 within 80% of the desktop's free area, 640x480 at least: more than half
// its height on every common desktop, 960x720 on 1080p.
void defaultWindowSize(int32_t desktopWidth, int32_t desktopHeight, int32_t& width, int32_t& height);

// The window as the options ask, and the swap interval: adaptive vsync, else plain vsync, else none.
void openDisplay(const DisplayOptions& options);
void toggleFullscreen();  // Alt+Enter and F11, in every kind of display
void restoreDisplayMode();  // the desktop's own mode back, where the program switched it
extern std::atomic<bool> displayModeSwitched;  // read by the signal thread
extern bool windowShowedPicture;  // the window has shown a picture (the loading picture or a frame)
