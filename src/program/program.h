// Entry into the real program's shell.
#pragma once

#include "program/display.h"

#include <string>

void startShell();  // first thing in main, before any thread starts: the signals that end the program
[[noreturn]] void runShell(const DisplayOptions& options);  // window, initDemo, message loop; exits
void runMessageLoop();  // the loop alone, until the quit event

// Where packFilePath finds the pack, set by the program's entry before the start-up: named (a pack given on
// the command line), when not empty, is read in place of the file the start-up names; otherwise searchPack
// chooses between that file and installed, and suggests beside (the program's own folder's pack) where
// neither is there.
void setPackLocation(const std::string& named, const std::string& installed, const std::string& beside);
