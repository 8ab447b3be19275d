#include "assets/pack.h"

uint8_t* packImage = nullptr;
uint32_t packSize = 0;
uint8_t* unpackWindow = nullptr;
int32_t archiveHandle = 0;
uint32_t randomState = 0;

void randomSeed(int32_t) {}

int32_t randomNext() { return 0; }

void loadPack(const char*) {}

void descramblePack(uint8_t*, uint32_t) {}
