// afterglow: a self-running audiovisual demo. It plays the data pack `data` of the working directory, or
// where there is no such file the pack installed with the program, full screen, and quits by itself at the
// end or on Escape; its options choose the pack and how it uses the display. The same program in the
// game's folder (afterglow-game) runs the game.
#include "program/command_line.h"
#include "program/program.h"
#include "program/program_line.h"
#include "shell/pack_search.h"
#include "shell/shell.h"

#include <cstdio>
#include <string>

// The program's name and the installed pack's path from its own folder, as this executable is installed.
static const char thisProgram[] = AFTERGLOW_PROGRAM;
static const char installedPackFromHere[] = AFTERGLOW_INSTALLED_PACK;

static int runProgram(const Invocation& line)
{
    ProgramOptions options = programOptionsOf(line);
    std::string named = options.pack;
    if (options.installedPack) {
        named = installedPackPath(installedPackFromHere);
        if (named.empty()) {
            std::fprintf(stderr, "%s: --installed-pack: this program's folder cannot be told (/proc/self/exe is "
                                 "unreadable); --data PACK names the pack\n", thisProgram);
            return 1;
        }
    }
    setPackLocation(named, installedPackPath(installedPackFromHere), packBesideProgram());
    startShell();
    runShell(options.display);
}

int main(int argc, char** argv)
{
    programName = thisProgram;
    return runCommandLine(programLine(thisProgram, installedPackPath(installedPackFromHere), runProgram), argc, argv);
}
