// The real program's shell over the stand-in window system: the command line, the window and vsync it
// asks for, the switch between window and full screen, the pointer in picture pixels, the game's pace,
// and the desktop's mode given back on every way out.
#include "gl_recorder.h"
#include "platform/window_system.h"
#include "program/display.h"
#include "program/program.h"
#include "program/program_line.h"
#include "shell/shell.h"
#include "test_window.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <unistd.h>

// The calls out of the shell, as the test wants them.
void* optionalLibrary = nullptr;
static std::function<void()> onInitDemo;
static std::function<void(int frame)> onFrame;
static int64_t frameCost = 0;  // nanoseconds of the test clock a frame takes
static std::vector<int64_t> frameTimes;
static std::vector<int64_t> frameClocks;  // frameClock as each frame saw it

void descrambleLibraryNames() {}
void startDemoPreload() {}

void initDemo()
{
    if (onInitDemo)
        onInitDemo();
}

void renderFrame()
{
    frameTimes.push_back(testWindow.now);
    frameClocks.push_back(frameClock);
    testWindow.now += frameCost;
    if (onFrame)
        onFrame(int(frameTimes.size()));
}

namespace {

class Display : public testing::Test {
protected:
    void SetUp() override
    {
        resetTestWindow();
        glRecorderReset();
        optionalLibrary = nullptr;
        onInitDemo = nullptr;
        onFrame = nullptr;
        frameCost = 0;
        frameTimes.clear();
        frameClocks.clear();
        appActive = 0;
    }

    static void queue(ShellEvent event) { testWindow.events.push_back(event); }
    static void queueActivation() { queue({ShellEventKind::activate, 0, 0, false, 1}); }
    static void queueAt(int64_t moment, ShellEvent event) { testWindow.later.push_back({moment, event}); }
    static ShellEvent activation(int32_t active) { return {ShellEventKind::activate, 0, 0, false, active}; }
    static int swaps() { return int(std::count(testWindow.calls.begin(), testWindow.calls.end(), "swapWindow")); }
};

// The program's line through the shared parser, as main runs it: the exit status, what the run got and
// what was said on standard error.
struct LineResult {
    int status;
    bool ran;
    ProgramOptions options;
    std::string said;
};

ProgramOptions ranWith;
bool lineRan = false;

int keepOptions(const Invocation& line)
{
    ranWith = programOptionsOf(line);
    lineRan = true;
    return 0;
}

LineResult runLine(std::vector<std::string> args)
{
    args.insert(args.begin(), "afterglow");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    lineRan = false;
    ranWith = {};
    testing::internal::CaptureStderr();
    int status = runCommandLine(programLine("afterglow", "/pack", keepOptions), int(argv.size()), argv.data());
    return {status, lineRan, ranWith, testing::internal::GetCapturedStderr()};
}

DisplayOptions parsed(const std::vector<std::string>& args)
{
    LineResult line = runLine(args);
    EXPECT_TRUE(line.ran) << line.said;
    return line.options.display;
}

TEST(DisplayOptions, TableOfCommandLines)
{
    struct Case {
        std::vector<std::string> args;
        DisplayKind kind;
        int32_t width, height;
        bool vsync;
        const char* pack;
        bool installed;
    };
    const Case cases[] = {
        {{}, DisplayKind::desktop, 0, 0, true, "", false},
        {{"--mode-switch"}, DisplayKind::modeSwitch, 0, 0, true, "", false},
        {{"--window"}, DisplayKind::window, 0, 0, true, "", false},
        {{"--window=800x600"}, DisplayKind::window, 800, 600, true, "", false},
        {{"--no-vsync", "--window=1024x512"}, DisplayKind::window, 1024, 512, false, "", false},
        {{"--mode-switch", "--no-vsync"}, DisplayKind::modeSwitch, 0, 0, false, "", false},
        {{"--window=800x600", "--window", "--window=1024x768", "--window"}, DisplayKind::window, 1024, 768, true,
         "", false},
        {{"--data", "pack", "--window"}, DisplayKind::window, 0, 0, true, "pack", false},
        {{"--data=first", "--data", "--last"}, DisplayKind::desktop, 0, 0, true, "--last", false},
        {{"--installed-pack", "--mode-switch"}, DisplayKind::modeSwitch, 0, 0, true, "", true},
    };
    for (const Case& c : cases) {
        LineResult line = runLine(c.args);
        std::string what = testing::PrintToString(c.args);
        ASSERT_TRUE(line.ran && line.status == 0) << what << ": " << line.said;
        EXPECT_EQ(line.options.display.kind, c.kind) << what;
        EXPECT_EQ(line.options.display.windowWidth, c.width) << what;
        EXPECT_EQ(line.options.display.windowHeight, c.height) << what;
        EXPECT_EQ(line.options.display.vsync, c.vsync) << what;
        EXPECT_EQ(line.options.pack, c.pack) << what;
        EXPECT_EQ(line.options.installedPack, c.installed) << what;
    }
}

TEST(DisplayOptions, WrongCommandLinesAreRefusedInTheProgramsOwnWords)
{
    const std::string hint = "\n(afterglow --help lists the options)\n";
    const std::string size = "afterglow: --window=WxH takes a size such as 1280x960, from 160x120 to 16384x16384, not ";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--window=800"}, size + "'800'" + hint},
        {{"--window=800x"}, size + "'800x'" + hint},
        {{"--window=x600"}, size + "'x600'" + hint},
        {{"--window=100x100"}, size + "'100x100'" + hint},
        {{"--window=800x600x2"}, size + "'800x600x2'" + hint},
        {{"--window=-800x600"}, size + "'-800x600'" + hint},
        {{"--window="}, size + "''" + hint},
        {{"--window", "--mode-switch"}, "afterglow: --window and --mode-switch do not go together" + hint},
        {{"--mode-switch", "--window=800x600"}, "afterglow: --window and --mode-switch do not go together" + hint},
        {{"--fullscreen"}, "afterglow: unknown argument '--fullscreen'" + hint},
        {{"--fullscreen=1"}, "afterglow: unknown argument '--fullscreen=1'" + hint},
        {{"--no-vsync=1"}, "afterglow: unknown argument '--no-vsync=1'" + hint},
        {{"data"}, "afterglow: unknown argument 'data'" + hint},
        {{"--window", "800x600"}, "afterglow: unknown argument '800x600'" + hint},
        {{"--"}, "afterglow: unknown argument '--'" + hint},
        {{"--data"}, "afterglow: a pack must follow '--data' (see afterglow --help)\n"},
        {{"--data="}, "afterglow: a pack must follow '--data=' (see afterglow --help)\n"},
        {{"--data", ""}, "afterglow: a pack must follow '--data' (see afterglow --help)\n"},
        {{"--data", "x", "--installed-pack"},
         "afterglow: --data and --installed-pack each name the pack; give one (see afterglow --help)\n"},
    };
    for (const auto& [args, said] : cases) {
        LineResult line = runLine(args);
        EXPECT_EQ(line.status, 2) << testing::PrintToString(args);
        EXPECT_FALSE(line.ran) << testing::PrintToString(args);
        EXPECT_EQ(line.said, said) << testing::PrintToString(args);
    }
    testing::internal::CaptureStdout();
    LineResult help = runLine({"--window", "--help"});
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(help.status == 0 && !help.ran) << help.said;
    EXPECT_EQ(printed.rfind("usage: afterglow [--data PACK | --installed-pack] [--window[=WxH] | --mode-switch]", 0), 0u)
        << printed;
    EXPECT_NE(printed.find("the pack installed with the program (/pack)"), std::string::npos) << printed;
}

TEST(DisplayOptions, DefaultWindowIsTheLargestHalfStepWithinFourFifthsOfTheDesktop)
{
    struct Case {
        int32_t desktopWidth, desktopHeight, width, height;
    };
    const Case cases[] = {
        {1920, 1080, 960, 720},   {1920, 1040, 960, 720},   {2560, 1440, 1280, 960},  {3840, 2160, 2240, 1680},
        {5120, 2880, 2880, 2160}, {1600, 1200, 1280, 960},  {1366, 768, 640, 480},    {1280, 1024, 960, 720},
        {1280, 800, 640, 480},    {800, 600, 640, 480},     {640, 480, 640, 480},     {2400, 1200, 1280, 960},
    };
    for (const Case& c : cases) {
        int32_t width = 0, height = 0;
        defaultWindowSize(c.desktopWidth, c.desktopHeight, width, height);
        EXPECT_EQ(width, c.width) << c.desktopWidth << "x" << c.desktopHeight;
        EXPECT_EQ(height, c.height) << c.desktopWidth << "x" << c.desktopHeight;
        EXPECT_GE(2 * height, c.desktopHeight) << c.desktopWidth << "x" << c.desktopHeight << ": under half its height";
    }
}

TEST(DisplayOptions, AWindowTooLargeForTheDesktopShrinksInItsOwnProportions)
{
    struct Case {
        int32_t areaWidth, areaHeight, width, height, fitWidth, fitHeight;
    };
    const Case cases[] = {
        {1920, 1080, 2400, 1800, 1440, 1080}, {1920, 1080, 3000, 1000, 1920, 640}, {1920, 1080, 800, 600, 800, 600},
        {1920, 1080, 1920, 1080, 1920, 1080}, {1280, 1024, 1280, 1025, 1278, 1024}, {640, 480, 16384, 120, 640, 4},
    };
    for (const Case& c : cases) {
        int32_t width = c.width, height = c.height;
        fitWindowSize(c.areaWidth, c.areaHeight, width, height);
        EXPECT_EQ(width, c.fitWidth) << c.width << "x" << c.height << " in " << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(height, c.fitHeight) << c.width << "x" << c.height << " in " << c.areaWidth << "x" << c.areaHeight;
    }
}

TEST_F(Display, EachKindAsksForItsWindow)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool has640x480;
        std::string calls;
    };
    // On a 2560x1440 desktop the window outside full screen is 1280x960 by default.
    const Case cases[] = {
        {"default", {}, true, "createWindow 1280x960 fullscreen\nsetSwapInterval -1\n"},
        {"mode switch", {"--mode-switch"}, true,
         "createWindow 640x480 windowed\nenterDisplayMode640x480\nsetSwapInterval -1\n"},
        // Without the mode, the window is full screen from the start, as in the default.
        {"mode switch without the mode", {"--mode-switch"}, false,
         "createWindow 1280x960 fullscreen\nsetSwapInterval -1\n"},
        {"window", {"--window=800x600"}, true, "createWindow 800x600 windowed\nsetSwapInterval -1\n"},
        {"window as large as the desktop", {"--window=2560x1440"}, true,
         "createWindow 2560x1440 windowed\nsetSwapInterval -1\n"},
        {"window larger than the desktop", {"--window=2400x1800"}, true,
         "createWindow 1920x1440 windowed\nsetSwapInterval -1\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        testWindow.desktopWidth = 2560;
        testWindow.desktopHeight = 1440;
        testWindow.has640x480 = c.has640x480;
        openDisplay(parsed(c.args));
        EXPECT_EQ(testWindowCalls(), c.calls) << c.what;
        EXPECT_EQ(displayModeSwitched, c.what == std::string("mode switch")) << c.what;
    }
}

TEST_F(Display, VsyncIsAskedAdaptiveFirstThenPlain)
{
    struct Case {
        const char* what;
        bool vsync;
        std::vector<int32_t> refused;
        std::string calls;
    };
    // -1 asks for adaptive vsync, 1 for plain and 0 for none. A refusal of -1 leads to 1; a
    // refusal of both is accepted and opening goes on without a further attempt.
    const Case cases[] = {
        {"adaptive taken", true, {}, "setSwapInterval -1\n"},
        {"adaptive refused", true, {-1}, "setSwapInterval -1\nsetSwapInterval 1\n"},
        {"both refused: frames unthrottled", true, {-1, 1}, "setSwapInterval -1\nsetSwapInterval 1\n"},
        {"--no-vsync", false, {}, "setSwapInterval 0\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        testWindow.refusedIntervals = c.refused;
        DisplayOptions options;
        options.vsync = c.vsync;
        openDisplay(options);
        std::string calls = testWindowCalls();
        // Cuts off the first line, the createWindow call, since only the swap intervals matter
        // here.
        EXPECT_EQ(calls.substr(calls.find('\n') + 1), c.calls) << c.what;
    }
}

TEST_F(Display, AltEnterTogglesBetweenWindowAndFullScreenInEveryKind)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string toggles;  // the calls of two toggles
    };
    const Case cases[] = {
        {"default", {}, "leaveFullscreen\nenterDesktopFullscreen\n"},
        {"mode switch", {"--mode-switch"}, "leaveFullscreen\nenterDisplayMode640x480\n"},
        {"window", {"--window"}, "enterDesktopFullscreen\nleaveFullscreen\n"},
        // A display without the mode (Wayland) is not asked for it again on the way back.
        {"mode switch without the mode", {"--mode-switch"}, "leaveFullscreen\nenterDesktopFullscreen\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        testWindow.has640x480 = c.what != std::string("mode switch without the mode");
        openDisplay(parsed(c.args));
        testWindow.calls.clear();
        toggleFullscreen();
        if (c.what == std::string("mode switch")) {
            EXPECT_FALSE(displayModeSwitched) << "in the window the desktop has its own mode";
        }
        toggleFullscreen();
        EXPECT_EQ(testWindowCalls(), c.toggles) << c.what;
    }
}

TEST_F(Display, TheLoopMapsThePointerIntoThePictureAndFollowsTheDrawable)
{
    openDisplay({});
    // A HiDPI window of 960x540 points over a 1920x1080 drawable: the picture is 1440x1080 pixels from
    // x = 240, so point 120 (pixels 240 and 241) is picture pixel 0; picture pixel 145 is under point 283.
    testWindow.geometry = {960, 540, 1920, 1080};
    queueActivation();
    queue({ShellEventKind::leftDown, 283, 270});
    // The drawable changes during frame 1, after the pointer event was mapped, and frame 2 ends
    // the loop. That gives two viewports, and a pointer position that still belongs to the first
    // geometry.
    onFrame = [](int frame) {
        if (frame == 1)
            testWindow.geometry = {800, 600, 800, 600};
        else
            postQuit();
    };
    runMessageLoop();
    // mousePosition holds x in the low 16 bits and y in the high 16. Both are read as signed,
    // since points left of or above the picture are negative; the unsigned cast keeps the shift
    // from copying the sign bit.
    EXPECT_EQ(int16_t(mousePosition & 0xFFFF), 145);
    EXPECT_EQ(int16_t(uint32_t(mousePosition) >> 16), 240);
    auto viewports = glRecorderCalls("glViewport");
    ASSERT_EQ(viewports.size(), 2u) << glRecorderNames();
    EXPECT_EQ(viewports[0].args, (std::vector<double>{240, 0, 1440, 1080}));
    EXPECT_EQ(viewports[1].args, (std::vector<double>{0, 0, 800, 600}));
}

// The frame clock is the monotonic clock less the time spent inactive, so that the game's steps pause with
// its frames; the loop itself sets no pace, for the game or the demo.
TEST_F(Display, TheFrameClockStandsStillWhileNothingIsDrawn)
{
    constexpr int64_t second = 1'000'000'000, ms = 1'000'000;
    openDisplay({});
    presentFrame();  // a loading picture: the loop waits for the activation
    frameCost = 10 * ms;
    testWindow.now = 5 * second;
    queueAt(6 * second, activation(1));
    onFrame = [](int frame) {
        if (frame == 3)
            queue(activation(0));
        if (frame == 5)
            postQuit();
    };
    queueAt(9 * second, activation(1));
    runMessageLoop();
    // One more frame as drawing stops, at 6.03 s, to stay on the screen: the window system may lose it.
    ASSERT_EQ(frameTimes, (std::vector<int64_t>{6 * second, 6 * second + 10 * ms, 6 * second + 20 * ms,
                                                6 * second + 30 * ms, 9 * second}));
    // Inactive from 5 s to 6 s and from 6.04 s to 9 s.
    EXPECT_EQ(frameClocks, (std::vector<int64_t>{5 * second, 5 * second + 10 * ms, 5 * second + 20 * ms,
                                                 5 * second + 30 * ms, 5 * second + 40 * ms}));
}

TEST_F(Display, AWindowThatShowedNothingDrawsItsFirstFrameBeforeTheActivation)
{
    constexpr int64_t second = 1'000'000'000;
    for (bool loadingPicture : {false, true}) {
        SetUp();
        openDisplay({});
        if (loadingPicture)
            presentFrame();
        testWindow.calls.clear();
        queueAt(2 * second, {ShellEventKind::quit});
        runMessageLoop();
        EXPECT_EQ(frameTimes.size(), loadingPicture ? 0u : 1u) << (loadingPicture ? "loading picture" : "nothing");
        EXPECT_EQ(swaps(), loadingPicture ? 0 : 1) << testWindowCalls();
    }
}

// The picture that stays on the screen while no frames are drawn is kept before it is shown, the frames
// before it are not: as drawing stops, one more frame is drawn and kept. A window uncovered meanwhile shows
// the kept one again; where the window system keeps the window's picture itself nothing is kept, and no
// frame is drawn to keep.
TEST_F(Display, AnExposedWindowShowsItsLastPictureAgainWhileNoFramesAreDrawn)
{
    constexpr int64_t second = 1'000'000'000;
    for (bool keeps : {false, true}) {
        SetUp();
        testWindow.keepsPicture = keeps;
        openDisplay({});
        queueActivation();
        queue({ShellEventKind::expose});  // while frames are drawn: the next frame paints the window
        onFrame = [](int frame) {
            if (frame == 2)
                queue(activation(0));
        };
        // Two exposures in one batch draw once.
        queueAt(second, {ShellEventKind::expose});
        queueAt(second, {ShellEventKind::expose});
        queueAt(2 * second, {ShellEventKind::quit});
        runMessageLoop();
        const char* what = keeps ? "kept by the window system" : "lost by the window system";
        ASSERT_EQ(frameTimes.size(), keeps ? 2u : 3u) << what;
        EXPECT_EQ(glRecorderCalls("glReadPixels").size(), keeps ? 0u : 1u) << what << "\n" << glRecorderNames();
        EXPECT_EQ(swaps(), keeps ? 2 : 4) << what << "\n" << testWindowCalls();
        EXPECT_EQ(glRecorderCalls("glPushAttrib").size(), glRecorderCalls("glPopAttrib").size()) << what;
    }

    // The loading picture stays on the screen until the window is active: it is kept as it is shown, and
    // an exposure before the activation draws it again, with no frame drawn.
    SetUp();
    openDisplay({});
    presentFrame();
    testWindow.calls.clear();
    queueAt(second, {ShellEventKind::expose});
    queueAt(2 * second, {ShellEventKind::quit});
    runMessageLoop();
    EXPECT_TRUE(frameTimes.empty());
    EXPECT_EQ(glRecorderCalls("glReadPixels").size(), 1u) << glRecorderNames();
    EXPECT_EQ(swaps(), 1) << testWindowCalls();

    // An Escape waiting behind the exposure ends the loop before it is drawn.
    SetUp();
    openDisplay({});
    presentFrame();
    testWindow.calls.clear();
    queue({ShellEventKind::expose});
    queue({ShellEventKind::keyDown, 0, 0, true});
    runMessageLoop();
    EXPECT_EQ(swaps(), 0) << testWindowCalls();
}

// The ways out of a run with the display switched to 640x480; each must give the desktop its mode back.
class WaysOut : public Display {
protected:
    void SetUp() override
    {
        // The threadsafe style starts the test program afresh for each exit check instead of
        // continuing in a bare fork, which matters because the shell runs a signal thread.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        Display::SetUp();
        // The run happens in a child process, whose recorded calls the parent's testWindow does
        // not receive. Echoing them puts them in the error output that the exit checks match.
        testWindow.echo = true;
        options.kind = DisplayKind::modeSwitch;
    }
    DisplayOptions options;
};

TEST_F(WaysOut, EscapeAndTheDemosEnd)
{
    queueActivation();
    queue({ShellEventKind::keyDown, 0, 0, true});
    // The pattern fixes the order: the mode is restored before the window system closes, and the
    // closing $ allows no output after that.
    EXPECT_EXIT(runShell(options), testing::ExitedWithCode(0),
                "enterDisplayMode640x480\n.*restoreDesktopMode\nwindow: closeWindowSystem\n$");
    queueActivation();
    onFrame = [](int frame) {
        if (frame == 3)
            postQuit();
    };
    EXPECT_EXIT(runShell(options), testing::ExitedWithCode(0),
                "enterDisplayMode640x480\n.*restoreDesktopMode\nwindow: closeWindowSystem\n$");
}

TEST_F(WaysOut, AFatalError)
{
    // Raised during initialisation, with the display already switched and before any frame is
    // drawn. The exit code must be 1, and the mode must come back after the message box.
    onInitDemo = [] { fatalError("cannot open the data pack 'data'"); };
    EXPECT_EXIT(runShell(options), testing::ExitedWithCode(1),
                "showMessageBox afterglow: cannot open the data pack 'data'\n.*restoreDesktopMode\n.*closeWindowSystem");
}

TEST_F(WaysOut, ASignalInTheLoopOrWhileAMessageBoxHoldsTheMainThread)
{
    queueActivation();
    onFrame = [](int frame) {
        // kill addresses the whole process, so a thread that waits for signals can take it; raise
        // would deliver it to the calling thread.
        if (frame == 2)
            kill(getpid(), SIGTERM);
    };
    // startShell runs inside the checked statement, so that it takes effect in the child that
    // receives the signal. The exit code is 128 plus the signal number: SIGTERM is 15, giving 143.
    EXPECT_EXIT((startShell(), runShell(options)), testing::ExitedWithCode(143),
                "restoreDesktopMode\n.*afterglow: ended by SIGTERM\n$");
    // The box holds the main thread and then ends with 99: only the signal thread can restore.
    testWindow.boxHolds = true;
    onInitDemo = [] {
        kill(getpid(), SIGINT);
        showMessage("afterglow", "cannot open the data pack 'data'");
    };
    // SIGINT is 2, so 130 shows that the signal ended the process; 99 would mean that the box ran
    // out first.
    EXPECT_EXIT((startShell(), runShell(options)), testing::ExitedWithCode(130),
                "showMessageBox.*restoreDesktopMode\n.*afterglow: ended by SIGINT\n$");
}

TEST_F(WaysOut, ASignalWithoutASwitchedDisplayEndsAtOnce)
{
    // Overrides the kind chosen by SetUp: with the desktop's own mode in use there is nothing to
    // restore, so the process can end while the box still holds the main thread. SIGHUP is 1,
    // giving 129.
    options.kind = DisplayKind::desktop;
    testWindow.boxHolds = true;
    onInitDemo = [] {
        kill(getpid(), SIGHUP);
        showMessage("afterglow", "cannot open the data pack 'data'");
    };
    EXPECT_EXIT((startShell(), runShell(options)), testing::ExitedWithCode(129), "afterglow: ended by SIGHUP\n");
}

}  // namespace
