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
    if (holdMessage(title, text))
        return;
    testShell.messages.push_back(std::string(title) + ": " + text);
    if (testShell.onMessage)
        testShell.onMessage();
}

// Tests build every texture on the main thread, in the GL stand-in or the one offscreen context they make.
bool makeThreadGlContext()
{
    return false;
}

void releaseThreadGlContext() {}

// The start-ups of the tests read the working directory's data pack, as the real program does.
std::string packFilePath(const char* name)
{
    return windowsFileName(name);
}

// Death tests look for the text on standard error and exit code 1.
void fatalError(const char* text)
{
    holdFatalError(text);
    std::fprintf(stderr, "afterglow: %s\n", text);
    std::fflush(stderr);
    std::_Exit(1);
}
