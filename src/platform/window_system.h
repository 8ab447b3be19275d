// The window system under the real program's shell: SDL2 in the program (window_sdl.cpp), a stand-in in
// the shell's tests (tests/support/test_window.cpp). Main thread only, except where a line says otherwise.
#pragma once

#include "shell/shell.h"

#include <cstdint>
#include <string>

// A size made smaller, in its own proportions, until it fits within width x height; unchanged where it does.
// The display's choice of a window and the backends' fit of a window manager's frame use it alike.
inline void fitWindowSize(int32_t width, int32_t height, int32_t& w, int32_t& h)
{
    if ((w <= width && h <= height) || width <= 0 || height <= 0 || w <= 0 || h <= 0)
        return;
    if (int64_t(w) * height > int64_t(h) * width) {
        h = int32_t(int64_t(h) * width / w);
        w = width;
    } else {
        w = int32_t(int64_t(w) * height / h);
        h = height;
    }
}

bool openWindowSystem(std::string& error);  // false, with the reason, where no display can show a window
// The window, with a double-buffered GL context current on it: full screen at the desktop's own size, or
// a decorated, resizable window of that size (window coordinates), centred on the desktop's free area.
// Outside full screen it has that size in every case; where a window manager's frame would then reach
// past the desktop, the window shrinks to fit once the frame's size is known.
bool createWindow(int32_t width, int32_t height, bool fullscreen, std::string& error);
// Whether the display can be switched to an exact 640x480 mode; where not, why not.
bool hasDisplayMode640x480(std::string& why);
bool enterDisplayMode640x480();  // switches the display to it and fills it; false where that fails
void enterDesktopFullscreen();   // the whole display, at its own mode
// Back to the window at its size, where it was before full screen on the monitor it was on, or centred on
// the monitor of the full screen where it started full screen; a switched display gets its own mode back.
void leaveFullscreen();
void restoreDesktopMode();       // on the way out: only the display's own mode back, nothing waited for
bool setSwapInterval(int32_t interval);  // false where the driver refuses it
void desktopSize(int32_t& width, int32_t& height);  // the free area of the desktop, without its panels
WindowGeometry windowGeometry();
// Whether the window system keeps the window's last picture by itself (a compositor does), so that none
// need be kept for it to be drawn again after it was covered.
bool windowKeepsItsPicture();

// Events as the shell sees them; pointer positions in window coordinates. false when none is waiting.
bool pollWindowEvent(ShellEvent& event);
void waitWindowEvent(int64_t deadline);     // until an event waits or the monotonic clock reaches deadline
void pushWindowEvent(ShellEventKind kind);  // closeRequest or quit, behind the waiting events; any thread
int64_t monotonicNanoseconds();             // any thread

void swapWindow();
void hideCursor();
void showMessageBox(const char* title, const char* text);  // modal, over the window
void closeWindowSystem();  // context, window and video
