// The archive reader: entries of the in-memory archive image (packImage) by name.
#pragma once

#include <cstdint>

// Writes the entry of that name (ASCII letters folded, first match wins) to the start of destination and
// returns its size; 0 when nothing was extracted. An entry larger than capacity is refused (size 0,
// nothing written).
uint32_t extractEntry(const char* name, uint8_t* destination, uint32_t capacity);
