#include "demo/demo.h"

#include "assets/arena.h"
#include "assets/pack.h"

void initDemo()
{
    initArena(23000000);
    loadPack("data.");
}

void renderFrame() {}
