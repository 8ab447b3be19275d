// afterglow: a self-running audiovisual demo. It takes no arguments: it plays the data pack `data` of the
// working directory full screen, and quits by itself at the end or on Escape.
#include "shell/platform.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: afterglow\n\n"
                    "Plays the demo full screen at 640x480 from the data pack 'data' in the working\n"
                    "directory, with its music, and quits by itself when it ends. Escape quits earlier.\n"
                    "With the sound library afterglow-sfx.so beside the program, runs the game instead.\n");
        return 0;
    }
    runShell();
}
