#include "game/game.h"

void* optionalLibrary = nullptr;

void descrambleLibraryNames() {}

void* probeOptionalLibrary() { return nullptr; }

void initInteractive() {}

void interactiveFrame() {}
