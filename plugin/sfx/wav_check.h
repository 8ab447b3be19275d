// The structure of a WAV file in memory, checked before SDL_mixer decodes it.
#pragma once

#include <cstdint>

// A RIFF/WAVE file whose chunks each fit in the bytes, with a format chunk before its data chunk. SDL
// takes a chunk's stated size for the memory it needs, so a file that claims more than it holds is
// refused here.
bool isCompleteWavFile(const uint8_t* data, uint32_t length);
