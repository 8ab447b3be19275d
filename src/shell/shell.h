// The shell under every layer: the input state and the event table that fills it, messages and fatal
// errors, which every layer may use. The calls under "Platform layer" are each program's own (the shell of
// afterglow over its window, the offline renderer's seams, the tools' console, a stand-in in tests); the
// event table and the shared input state are common.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Input state, written between frames by handleShellEvent and read by frame code (main thread only).
extern int32_t appActive;      // nonzero while the application is active; frames are drawn only then
extern int32_t mousePosition;  // x in the low 16 bits, y in the high 16 bits, picture pixels from the top-left
// Left presses that no shot has taken yet, oldest first, each where it was pressed (packed as mousePosition).
// A press waits for the frame that fires it: a release or a move that follows it before that frame does not
// take it back, so a quick tap or a click on the move is a shot all the same. Presses beyond the last slot,
// all within one frame, are dropped.
constexpr int pendingPressSlots = 4;
extern uint8_t mousePressed;  // how many presses wait, 0 to pendingPressSlots
extern int32_t pressPositions[pendingPressSlots];
bool takePress(int32_t& position);  // the oldest waiting press, removed; false when none waits
// When the frame being drawn began: nanoseconds of a monotonic clock that stands still while the
// application is inactive, set by the message loop before each frame. The game paces its steps by it.
extern int64_t frameClock;

enum class ShellEventKind {
    mouseMove, leftDown, leftUp, keyDown, activate, closeRequest,
    toggleFullscreen,  // Alt+Enter or F11
    expose,            // the window system lost the window's pixels (it was covered, with no compositor)
    quit,              // ends the message loop
};

struct ShellEvent {
    ShellEventKind kind;
    int32_t x = 0, y = 0;   // mouse events: picture pixels from its top-left corner, y down
    bool escape = false;    // keyDown: the key was Escape
    int32_t active = 0;     // activate: nonzero when the application becomes active
};

// What the pointer's coordinates are counted in and what the picture is drawn into. On HiDPI systems the
// window counts points and the drawable pixels, so the two sizes differ.
struct WindowGeometry {
    int32_t windowWidth, windowHeight;
    int32_t drawableWidth, drawableHeight;
};

enum class ShellAction { none, requestClose, quit, toggleFullscreen, redraw };

// The window procedure: updates the input state and says what the loop must post next.
ShellAction handleShellEvent(const ShellEvent& event);

int32_t packMousePosition(int32_t x, int32_t y);

// The name the program's messages and message boxes are labelled with: "afterglow", or "afterglow-game" for
// the game as installed; set by the program's entry before anything is shown.
extern const char* programName;

// Platform layer.
void presentFrame();                                   // hide the cursor and show the back buffer
void postQuit();                                       // ends the message loop once queued events are handled
void showMessage(const char* title, const char* text); // standard error, and a modal box where a display exists
[[noreturn]] void fatalError(const char* text);        // showMessage, restore the display, exit code 1
// The file that the start-ups' name for the data pack ("data.") stands for: the real program's is the
// file of that name in the working directory, the offline renderer's the pack it plays.
std::string packFilePath(const char* name);

// A GL context of the calling thread's own, apart from the window's, where the platform can make one (an
// offscreen context on Mesa); false where it cannot. For the start-up's threads that build textures ahead.
bool makeThreadGlContext();
void releaseThreadGlContext();

// Messages of start-up work done ahead on another thread are held there, in order, and shown by the main
// thread where the work they belong to would have shown them. Each platform's showMessage and fatalError
// hand a held thread's messages to holdMessage and holdFatalError first.
struct HeldMessage {
    enum Kind { message, line, fatal } kind;
    std::string title, text;  // a line: text alone, for standard error
};
struct HeldMessages {
    std::vector<HeldMessage> messages;
    void (*onFatal)() = nullptr;  // called on the held thread when it meets a fatal error
};
void holdMessages(HeldMessages* into);  // for the calling thread; null: they are shown again
bool holdMessage(const char* title, const char* text);
void holdFatalError(const char* text);  // a held thread records it and waits for the end; returns otherwise
void showHeldMessages(const HeldMessages& held);  // main thread; a fatal one ends the program
void reportLine(const char* text);      // a line on standard error, held like the messages

// A file name as Windows opens it: the trailing dots are dropped, so "data." opens the file data.
inline std::string windowsFileName(const char* name)
{
    std::string path = name;
    while (!path.empty() && path.back() == '.')
        path.pop_back();
    return path;
}
