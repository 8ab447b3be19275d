// The command line of afterglow and of the game as installed, on the parser every program shares. Its
// refusals keep the program's own words: "unknown argument", and "(afterglow --help lists the options)".
#pragma once

#include "program/command_line.h"
#include "program/display.h"

#include <string>

struct ProgramOptions {
    std::string pack;            // --data PACK; "" when none is named
    bool installedPack = false;  // --installed-pack
    DisplayOptions display;
};

// The line of the program named program, whose help names the installed pack, and which hands a line that
// is right to run. The help's text lives until the next call.
ToolSpec programLine(const char* program, const std::string& installedPack, int (*run)(const Invocation&));
ProgramOptions programOptionsOf(const Invocation& line);
