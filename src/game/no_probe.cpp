// The probe of programs that never run the game (the offline renderer): the demo, always.
#include "game/game.h"

void* probeOptionalLibrary()
{
    return nullptr;
}

bool optionalLibraryFileBeside()
{
    return false;
}
