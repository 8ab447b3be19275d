// The desktop's main loop: the program's own, back to back; the process ends with it.
#include "platform/main_loop.h"

#include <cstdio>
#include <unistd.h>

void runMainLoop(bool (*step)(), int (*end)())
{
    while (step()) {
    }
    endProgram(end());
}

void endProgram(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

bool platformHasThreads()
{
    return true;
}
