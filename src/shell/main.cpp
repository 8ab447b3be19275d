// afterglow: a self-running audiovisual demo. It plays the data pack `data` of the working directory full
// screen, and quits by itself at the end or on Escape; its options choose how it uses the display.
#include "shell/platform.h"

#include <cstdio>

int main(int argc, char** argv)
{
    DisplayOptions options;
    std::string message;
    switch (parseDisplayOptions(argc, argv, options, message)) {
    case OptionsResult::help:
        std::fputs(afterglowUsage, stdout);
        return 0;
    case OptionsResult::error:
        std::fprintf(stderr, "afterglow: %s\n(afterglow --help lists the options)\n", message.c_str());
        return 2;
    case OptionsResult::run:
        break;
    }
    startShell();
    runShell(options);
}
