// Entry into the real program's shell.
#pragma once

#include "shell/display.h"

void startShell();  // first thing in main, before any thread starts: the signals that end the program
[[noreturn]] void runShell(const DisplayOptions& options);  // window, initDemo, message loop; exits
void runMessageLoop();  // the loop alone, until the quit event
