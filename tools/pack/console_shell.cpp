// The shell's platform calls for command-line tools: no window, messages go to standard error under the
// tool's name.
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>

extern const char* const toolName;

void presentFrame() {}

void postQuit() {}

void showMessage(const char*, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", toolName, text);
}

void fatalError(const char* text)
{
    showMessage(toolName, text);
    std::exit(1);
}
