// afterglow-game: starts the installed game. The game is the afterglow program in a folder of its own
// beside the sound library, which the program loads only from its own folder; this launcher on the path
// runs it with the same arguments and working directory. The folder is found from the launcher's own
// executable, never from the working directory, the path or the arguments.
#include "platform/dynamic_library.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int main(int, char** argv)
{
    std::string directory = executableDirectory();
    if (directory.empty()) {
        std::fprintf(stderr, "afterglow-game: cannot tell where it is installed (/proc/self/exe is unreadable)\n");
        return 1;
    }
    std::string program = directory + "/" AFTERGLOW_GAME_PROGRAM;
    argv[0] = program.data();
    execv(program.c_str(), argv);
    std::fprintf(stderr, "afterglow-game: cannot start the game %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}
