// afterglow: a self-running audiovisual demo. It plays the data pack `data` of the working directory, or
// where there is no such file the pack installed with the program, full screen, and quits by itself at the
// end or on Escape; its options choose the pack and how it uses the display. The same program in the
// game's folder (afterglow-game) runs the game.
#include "platform/dynamic_library.h"
#include "program/program.h"
#include "program/standard_output.h"
#include "program/version.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The program's name and the installed pack's path from its own folder, as this executable is installed.
static const char thisProgram[] = AFTERGLOW_PROGRAM;
static const char installedPackFromHere[] = AFTERGLOW_INSTALLED_PACK;

static void printHelp(const std::string& installed)
{
    std::printf("usage: %s [--data PACK | --installed-pack] [--window[=WxH] | --mode-switch] [--no-vsync]\n\n",
                thisProgram);
    if (!std::strcmp(thisProgram, "afterglow-game"))
        std::printf("Runs the afterglow monster gallery, a mouse shooting game: click just below a monster\n"
                    "to shoot it. Escape quits. Its sound library afterglow-sfx.so lies in the program's\n"
                    "own folder; without it the demo plays instead.\n\n");
    else
        std::printf("Plays the demo with its music and quits by itself when it ends; Escape quits earlier.\n"
                    "With the sound library afterglow-sfx.so in the program's own folder, as afterglow-game\n"
                    "has it, runs the game instead.\n\n");
    std::printf("The data pack is the file 'data' in the working directory, or where there is no such file\n"
                "(none, or a folder of that name) the pack installed with the program (%s).\n\n"
                "  --data PACK       play the data pack PACK instead\n"
                "  --installed-pack  play the installed pack, whatever the working directory holds\n"
                "  --version         print the version and exit\n\n",
                installed.c_str());
    std::fputs(displayUsage, stdout);
}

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

int main(int argc, char** argv)
{
    programName = thisProgram;
    checkStandardOutputAtExit(thisProgram);
    // The pack and the version are the program's own; what is left says how it uses the display.
    std::string named;
    bool installed = false;
    std::vector<char*> displayArgs{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--version")) {
            printVersion(thisProgram);
            return 0;
        }
        if (!std::strcmp(arg, "--data") && i + 1 < argc && argv[i + 1][0]) {
            named = argv[++i];
        } else if (!std::strncmp(arg, "--data=", 7) && arg[7]) {
            named = arg + 7;
        } else if (!std::strcmp(arg, "--data") || !std::strcmp(arg, "--data=")) {
            std::fprintf(stderr, "%s: a pack must follow '%s' (see %s --help)\n", thisProgram, arg, thisProgram);
            return 2;
        } else if (!std::strcmp(arg, "--installed-pack")) {
            installed = true;
        } else {
            displayArgs.push_back(argv[i]);
        }
    }
    if (installed && !named.empty()) {
        std::fprintf(stderr, "%s: --data and --installed-pack each name the pack; give one (see %s --help)\n",
                     thisProgram, thisProgram);
        return 2;
    }
    DisplayOptions options;
    std::string message;
    switch (parseDisplayOptions(int(displayArgs.size()), displayArgs.data(), options, message)) {
    case OptionsResult::help:
        printHelp(installedPack());
        return 0;
    case OptionsResult::error:
        std::fprintf(stderr, "%s: %s\n(%s --help lists the options)\n", thisProgram, message.c_str(), thisProgram);
        return 2;
    case OptionsResult::run:
        break;
    }
    if (installed) {
        named = installedPack();
        if (named.empty()) {
            std::fprintf(stderr, "%s: --installed-pack: this program's folder cannot be told (/proc/self/exe is "
                                 "unreadable); --data PACK names the pack\n", thisProgram);
            return 1;
        }
    }
    setPackLocation(named, installedPack(), packBeside());
    startShell();
    runShell(options);
}
