#include "archive/archive.h"
#include "archive/reader.h"

MainHeader mainHeader;
FileHeader fileHeader;
int32_t readPosition = 0;
uint8_t* destination = nullptr;
uint32_t* sizeResult = nullptr;
bool entryFound = false;
uint32_t remainingPacked = 0;
int32_t remainingOutput = 0;

uint32_t readPacked(uint8_t*, uint32_t) { return 0; }

uint32_t extractEntry(const char*, uint8_t*, uint32_t) { return 0; }
