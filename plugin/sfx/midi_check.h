// The check a song passes before the synthesiser sees it.
#pragma once

#include <cstdint>

// A Standard MIDI File whose chunks and events all lie inside the data, with as many tracks as its header
// names, that lasts at least one tick: a tune of no length would loop without end within one audio block.
bool isPlayableMidiFile(const uint8_t* data, uint32_t length);
