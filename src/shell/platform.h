// Entry into the real program's platform layer.
#pragma once

#include <string>

[[noreturn]] void runShell();  // window, display, initDemo, message loop, shutdown; exits the process

// Where packFilePath finds the pack, set by the program's entry before the start-up: named (a pack given on
// the command line), when not empty, is read in place of the file the start-up names; otherwise installed,
// when not empty, is read where the working directory has no file of that name.
void setPackLocation(const std::string& named, const std::string& installed);
