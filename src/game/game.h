// The interactive mode: the probe for the optional sound library, the mode's start-up and its frame.
#pragma once

extern void* optionalLibrary;   // the loaded sound library; null in the demo mode

void descrambleLibraryNames();  // once, at the end of the display set-up
void* probeOptionalLibrary();   // nonzero: the library is present, complete and of version 3.3
// Whether a file that the probe would try lies beside the program; without one the mode is the demo for
// certain. Needs no descrambled names, so it can come first.
bool optionalLibraryFileBeside();
void initInteractive();
void interactiveFrame();
