#include "game/game.h"

void descrambleLibraryNames() {}
