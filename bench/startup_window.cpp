// The window's path of afterglow's start-up alone: the program's own window layer opens the window system
// and makes the same full-screen window with its GL context on the same display, which is cleared and shown
// once. bench/startup.py times it from process start, step by step with startup_moments.c preloaded, as it
// times the program.
#include "platform/window_system.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc > 1) {
        std::printf("usage: startup_window\n"
                    "Makes afterglow's full-screen window and GL context and shows one picture.\n");
        return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    std::string error;
    if (!openWindowSystem(error) || !createWindow(640, 480, true, error)) {
        std::fprintf(stderr, "startup_window: %s\n", error.c_str());
        return 1;
    }
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    swapWindow();
    closeWindowSystem();
    return 0;
}
