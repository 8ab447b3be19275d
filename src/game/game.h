// The interactive mode and the probe for its optional sound library.
#pragma once

void descrambleLibraryNames();  // once, at the end of the display set-up
