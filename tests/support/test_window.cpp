#include "test_window.h"

#include "platform/window_system.h"
#include "waiting.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <unistd.h>

TestWindow testWindow;

// The signal thread calls in too.
static std::mutex lock;

void resetTestWindow()
{
    std::lock_guard<std::mutex> hold(lock);
    testWindow = TestWindow{};
}

std::string testWindowCalls()
{
    std::lock_guard<std::mutex> hold(lock);
    std::string all;
    for (const std::string& call : testWindow.calls)
        all += call + "\n";
    return all;
}

static void record(const std::string& call)
{
    // The mutex is not recursive, so a caller must not hold it when it calls record.
    std::lock_guard<std::mutex> hold(lock);
    testWindow.calls.push_back(call);
    // Written straight to descriptor 2, with no buffer that an abrupt _exit could lose.
    if (testWindow.echo) {
        std::string line = "window: " + call + "\n";
        if (write(2, line.data(), line.size()) < 0) {
        }
    }
}

bool openWindowSystem(std::string&)
{
    record("openWindowSystem");
    return true;
}

bool createWindow(int32_t width, int32_t height, bool fullscreen, std::string&)
{
    record("createWindow " + std::to_string(width) + "x" + std::to_string(height) +
           (fullscreen ? " fullscreen" : " windowed"));
    return true;
}

bool hasDisplayMode640x480(std::string& why)
{
    if (!testWindow.has640x480)
        why = "the display offers no 640x480 mode";
    return testWindow.has640x480;
}

bool enterDisplayMode640x480()
{
    // The attempt is logged even when the mode is then refused.
    record("enterDisplayMode640x480");
    return testWindow.has640x480;
}

void enterDesktopFullscreen()
{
    record("enterDesktopFullscreen");
}

void leaveFullscreen()
{
    record("leaveFullscreen");
}

void restoreDesktopMode()
{
    record("restoreDesktopMode");
}

bool setSwapInterval(int32_t interval)
{
    record("setSwapInterval " + std::to_string(interval));
    // Any interval not on the list is accepted: with -1 refused, -1 gives false and 1 gives true.
    const std::vector<int32_t>& refused = testWindow.refusedIntervals;
    return std::find(refused.begin(), refused.end(), interval) == refused.end();
}

void desktopSize(int32_t& width, int32_t& height)
{
    width = testWindow.desktopWidth;
    height = testWindow.desktopHeight;
}

bool windowKeepsItsPicture()
{
    return testWindow.keepsPicture;
}

WindowGeometry windowGeometry()
{
    return testWindow.geometry;
}

bool pollWindowEvent(ShellEvent& event)
{
    std::lock_guard<std::mutex> hold(lock);
    if (testWindow.events.empty())
        return false;
    event = testWindow.events.front();
    testWindow.events.pop_front();
    return true;
}

void waitWindowEvent(int64_t deadline)
{
    std::lock_guard<std::mutex> hold(lock);
    if (!testWindow.events.empty())
        return;
    if (!testWindow.later.empty() && testWindow.later.front().first <= deadline) {
        testWindow.now = std::max(testWindow.now, testWindow.later.front().first);
        while (!testWindow.later.empty() && testWindow.later.front().first <= testWindow.now) {
            testWindow.events.push_back(testWindow.later.front().second);
            testWindow.later.pop_front();
        }
        return;
    }
    testWindow.now = std::max(testWindow.now, deadline);
}

void pushWindowEvent(ShellEventKind kind)
{
    std::lock_guard<std::mutex> hold(lock);
    ShellEvent event{};
    event.kind = kind;
    testWindow.events.push_back(event);
}

int64_t monotonicNanoseconds()
{
    std::lock_guard<std::mutex> hold(lock);
    return testWindow.now;
}

void swapWindow()
{
    record("swapWindow");
}

void hideCursor() {}

void showMessageBox(const char* title, const char* text)
{
    record(std::string("showMessageBox ") + title + ": " + text);
    if (testWindow.boxHolds) {
        // Long past any signal's end of the process, on any machine: only a signal thread that never acts
        // lets it get here.
        std::this_thread::sleep_for(std::chrono::duration<double>(60 * timeoutScale()));
        _exit(99);
    }
}

void closeWindowSystem()
{
    record("closeWindowSystem");
}
