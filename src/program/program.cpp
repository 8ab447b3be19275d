// The real program's shell over the window system: the display as the command line asks, the start-up,
// the message loop with its frame clock, and every way out, each of which gives the desktop its mode back.
#include "demo/demo.h"
#include "game/game.h"
#include "platform/main_loop.h"
#include "platform/signals.h"
#include "platform/window_system.h"
#include "program/display.h"
#include "program/program.h"
#include "render/picture.h"
#include "shell/shell.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

static bool windowSystemOpen = false;
static std::atomic<int> pendingSignal{0};
static std::atomic<bool> endingOnSignal{false};  // the main thread has left its loop for the signal
// The main thread passes through its message loop, where it reads the quit a signal posts; no other thread
// may call into the window system beside it then.
static std::atomic<bool> mainThreadInLoop{false};
static int32_t drawableWidth = 0, drawableHeight = 0;
static bool redrawPending = false;  // the window system lost the window's pixels

static void shutdownDisplay()
{
    if (!windowSystemOpen)
        return;
    windowSystemOpen = false;
    restoreDisplayMode();
    closeWindowSystem();
}

// The picture follows the drawable's size, which a resize, the switch to or from full screen or a
// compositor's late configuration changes; the bars are cleared for every frame.
void beginShellFrame()
{
    WindowGeometry geometry = windowGeometry();
    if (geometry.drawableWidth != drawableWidth || geometry.drawableHeight != drawableHeight) {
        drawableWidth = geometry.drawableWidth;
        drawableHeight = geometry.drawableHeight;
        setPictureDrawable(drawableWidth, drawableHeight);
    }
    clearPictureBars();
}

// Where the window system may lose the window's pixels, the picture of each frame is kept before it is
// shown, so that a window uncovered while no frames are drawn shows it again.
static void showPicture()
{
    if (!windowKeepsItsPicture())
        keepShownPicture();
    swapWindow();
    windowShowedPicture = true;
}

// Once every waiting event is handled, so that several exposures draw once, and none after an Escape
// waiting behind them. While frames are drawn the next one paints the window anyway.
static void drawPictureAgain()
{
    redrawPending = false;
    if (appActive || !windowShowedPicture || windowKeepsItsPicture())
        return;
    beginShellFrame();
    if (drawKeptPicture())
        swapWindow();
}

static void handleEvent(ShellEvent event)
{
    if (event.kind == ShellEventKind::mouseMove || event.kind == ShellEventKind::leftDown ||
        event.kind == ShellEventKind::leftUp)
        windowToPicture(windowGeometry(), event.x, event.y);
    switch (handleShellEvent(event)) {
    case ShellAction::none:
        break;
    case ShellAction::requestClose:
        pushWindowEvent(ShellEventKind::closeRequest);
        break;
    case ShellAction::quit:
        postQuit();
        break;
    case ShellAction::toggleFullscreen:
        toggleFullscreen();
        break;
    case ShellAction::redraw:
        redrawPending = true;
        break;
    }
}

// The frame clock leaves out the time spent inactive, so that the game pauses while nothing is drawn.
static int64_t inactiveSince = -1, inactive = 0;

static void startMessageLoop()
{
    mainThreadInLoop = true;
    inactiveSince = -1;
    inactive = 0;
}

// One pass of the message loop: every waiting event, a picture the window system lost drawn again, then
// a frame, or while nothing is drawn a wait for the next event. false once the quit event comes.
static bool messageLoopStep()
{
    ShellEvent event;
    while (pollWindowEvent(event)) {
        if (event.kind == ShellEventKind::quit)
            return false;
        handleEvent(event);
    }
    if (redrawPending)
        drawPictureAgain();
    // Nothing is drawn while inactive; the loop waits for the next event instead of spinning a core. A
    // window that has shown nothing yet draws its first frame all the same: a Wayland compositor maps
    // no surface before it has a picture, so the window would never become active.
    if (!appActive && windowShowedPicture) {
        if (inactiveSince < 0)
            inactiveSince = monotonicNanoseconds();
        waitWindowEvent(monotonicNanoseconds() + 50'000'000);
        return true;
    }
    int64_t now = monotonicNanoseconds();
    if (inactiveSince >= 0) {
        inactive += now - inactiveSince;
        inactiveSince = -1;
    }
    frameClock = now - inactive;
    beginShellFrame();
    renderFrame();
    showPicture();
    return true;
}

void runMessageLoop()
{
    startMessageLoop();
    while (messageLoopStep()) {
    }
}

// On the signal thread. Where the display's mode was switched, the main thread gives it back if it is in
// its loop, however long its frame takes: the window system is not to be called from two threads at once.
// A main thread that is loading or held by a message box cannot, so after a moment this thread does it
// itself; so it does for a main thread that has not come for seconds, which is hung.
static void restoreOnSignal(int signal)
{
    if (!displayModeSwitched)
        return;
    pendingSignal = signal;
    pushWindowEvent(ShellEventKind::quit);
    for (int waited = 0; !endingOnSignal && (waited < 40 || (mainThreadInLoop && waited < 500)); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The main thread ends the process once the mode is back; this one waits, but not for ever.
    for (int waited = 0; waited < 100 && endingOnSignal; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    restoreDisplayMode();
}

void presentFrame()
{
    hideCursor();
    showPicture();
}

void postQuit()
{
    pushWindowEvent(ShellEventKind::quit);
}

void showMessage(const char* title, const char* text)
{
    if (holdMessage(title, text))
        return;
    std::fprintf(stderr, "%s: %s\n", title, text);
    if (windowSystemOpen) {
        // Held by the box, the main thread reads no quit a signal posts.
        bool inLoop = mainThreadInLoop.exchange(false);
        showMessageBox(title, text);
        mainThreadInLoop = inLoop;
    }
}

void fatalError(const char* text)
{
    holdFatalError(text);
    showMessage(programName, text);
    shutdownDisplay();
    endProgram(1);
}

void startShell()
{
    endOnSignals(programName, restoreOnSignal);
}

void startShellProgram(const DisplayOptions& options)
{
    // The start-up's loads go ahead while the window and its context are made, where threads can.
    if (platformHasThreads())
        startDemoPreload();
    std::string error;
    if (!openWindowSystem(error)) {
        std::fprintf(stderr, "%s: cannot open a display: %s\n", programName, error.c_str());
        endProgram(1);
    }
    windowSystemOpen = true;
    openDisplay(options);
    beginShellFrame();  // the loading picture is drawn into the picture, with black bars around it
    descrambleLibraryNames();
    initDemo();
}

static int leaveShell()
{
    // On a signal only the display's mode matters; the rest ends with the process, at once.
    if (int signal = pendingSignal.load()) {
        endingOnSignal = true;
        restoreDisplayMode();
        exitForSignal(signal);
    }
    shutdownDisplay();
    return 0;
}

void runShell(const DisplayOptions& options)
{
    startShellProgram(options);
    startMessageLoop();
    runMainLoop(messageLoopStep, leaveShell);
}
