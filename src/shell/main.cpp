// afterglow: a self-running audiovisual demo. It plays the data pack `data` of the working directory, or
// where there is none the pack installed with the program, full screen, and quits by itself at the end or
// on Escape; its options choose the pack and how it uses the display. The same program in the game's
// folder (afterglow-game) runs the game.
#include "game/dynamic_library.h"
#include "shell/platform.h"
#include "shell/standard_output.h"
#include "shell/version.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The program's name and the installed pack's path from its own folder, as this executable is installed.
static const char programName[] = AFTERGLOW_PROGRAM;
static const char installedPackFromHere[] = AFTERGLOW_INSTALLED_PACK;

static void printHelp(const std::string& installed)
{
    std::printf("usage: %s [--data PACK] [--window[=WxH] | --mode-switch] [--no-vsync]\n\n", programName);
    if (!std::strcmp(programName, "afterglow-game"))
        std::printf("Runs the afterglow monster gallery, a mouse shooting game: click just below a monster\n"
                    "to shoot it. Escape quits. Its sound library afterglow-sfx.so lies in the program's\n"
                    "own folder; without it the demo plays instead.\n\n");
    else
        std::printf("Plays the demo with its music and quits by itself when it ends; Escape quits earlier.\n"
                    "With the sound library afterglow-sfx.so in the program's own folder, as afterglow-game\n"
                    "has it, runs the game instead.\n\n");
    std::printf("The data pack is the file 'data' in the working directory, or where there is none the\n"
                "pack installed with the program (%s).\n\n"
                "  --data PACK      play the data pack PACK instead\n"
                "  --version        print the version and exit\n\n",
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

int main(int argc, char** argv)
{
    checkStandardOutputAtExit(programName);
    // The pack and the version are the program's own; what is left says how it uses the display.
    std::string named;
    std::vector<char*> displayArgs{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--version")) {
            printVersion(programName);
            return 0;
        }
        if (!std::strcmp(arg, "--data") && i + 1 < argc && argv[i + 1][0]) {
            named = argv[++i];
        } else if (!std::strncmp(arg, "--data=", 7) && arg[7]) {
            named = arg + 7;
        } else if (!std::strcmp(arg, "--data") || !std::strcmp(arg, "--data=")) {
            std::fprintf(stderr, "%s: a pack must follow '%s' (see %s --help)\n", programName, arg, programName);
            return 2;
        } else {
            displayArgs.push_back(argv[i]);
        }
    }
    DisplayOptions options;
    std::string message;
    switch (parseDisplayOptions(int(displayArgs.size()), displayArgs.data(), options, message)) {
    case OptionsResult::help:
        printHelp(installedPack());
        return 0;
    case OptionsResult::error:
        std::fprintf(stderr, "%s: %s\n(%s --help lists the options)\n", programName, message.c_str(), programName);
        return 2;
    case OptionsResult::run:
        break;
    }
    setPackLocation(named, installedPack());
    startShell();
    runShell(options);
}
