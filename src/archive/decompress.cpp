#include "archive/reader.h"

// Compressed entries are not decoded yet: they extract as size 0.
void decompressEntry(uint8_t*) {}
