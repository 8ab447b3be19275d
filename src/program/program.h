// Entry into the real program's shell.
#pragma once

#include "program/display.h"

#include <string>

void startShell();  // first thing in main, before any thread starts: the signals that end the program
// The start-up, then the message loop, run as the platform runs its main loop (main_loop.h); the program
// ends with the loop.
[[noreturn]] void runShell(const DisplayOptions& options);
// The start-up alone: the display as options ask, the loading picture, the demo's or the game's initDemo.
void startShellProgram(const DisplayOptions& options);
void runMessageLoop();  // the loop alone, back to back, until the quit event
void beginShellFrame();  // before each frame: the picture follows the drawable, the bars are cleared

// Where packFilePath finds the pack, set by the program's entry before the start-up: named (a pack given on
// the command line), when not empty, is read in place of the file the start-up names; otherwise searchPack
// chooses between that file and installed, and suggests beside (the program's own folder's pack) where
// neither is there.
void setPackLocation(const std::string& named, const std::string& installed, const std::string& beside);
