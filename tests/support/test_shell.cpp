#include "test_shell.h"

#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>

TestShell testShell;

void resetTestShell()
{
    testShell = TestShell{};
}

void presentFrame()
{
    ++testShell.presentedFrames;
}

void postQuit()
{
    ++testShell.quitRequests;
}

void showMessage(const char* title, const char* text)
{
    testShell.messages.push_back(std::string(title) + ": " + text);
}

// Death tests look for the text on standard error and exit code 1.
void fatalError(const char* text)
{
    std::fprintf(stderr, "afterglow: %s\n", text);
    std::fflush(stderr);
    std::_Exit(1);
}
