// afterglow: a self-running audiovisual demo. It plays the data pack `data` of the working directory, or
// where there is no such file the pack installed with the program, full screen, and quits by itself at the
// end or on Escape; its options choose the pack and how it uses the display. The same program in the
// game's folder (afterglow-game) runs the game.
#include "platform/dynamic_library.h"
#include "program/command_line.h"
#include "program/program.h"
#include "program/program_line.h"
#include "shell/shell.h"

#include <cstdio>
#include <filesystem>
#include <string>

// The program's name and the installed pack's path from its own folder, as this executable is installed.
static const char thisProgram[] = AFTERGLOW_PROGRAM;
static const char installedPackFromHere[] = AFTERGLOW_INSTALLED_PACK;

// Found from the program's own executable, never from the working directory or an outside setting.
static std::string installedPack()
{
    std::string directory = executableDirectory();
    if (directory.empty())
        return {};
    return (std::filesystem::path(directory) / installedPackFromHere).lexically_normal().string();
}

// The pack in the program's own folder, as a build tree has it beside afterglow: suggested where no pack is
// found, never played unasked.
static std::string packBeside()
{
    std::string directory = executableDirectory();
    return directory.empty() ? std::string{} : directory + "/data";
}

static int runProgram(const Invocation& line)
{
    ProgramOptions options = programOptionsOf(line);
    std::string named = options.pack;
    if (options.installedPack) {
        named = installedPack();
        if (named.empty()) {
            std::fprintf(stderr, "%s: --installed-pack: this program's folder cannot be told (/proc/self/exe is "
                                 "unreadable); --data PACK names the pack\n", thisProgram);
            return 1;
        }
    }
    setPackLocation(named, installedPack(), packBeside());
    startShell();
    runShell(options.display);
}

int main(int argc, char** argv)
{
    programName = thisProgram;
    return runCommandLine(programLine(thisProgram, installedPack(), runProgram), argc, argv);
}
