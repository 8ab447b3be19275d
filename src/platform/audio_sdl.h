// Inside the SDL2 audio layer, for tests and fuzzing: the device callback's mixing, run by hand.
#pragma once

#include <cstdint>

// Fills length bytes of the device's format from the playing streams and advances their positions, as the
// device callback does. Only while the output is stopped, so that the callback does not run beside it.
void mixAudioOutput(uint8_t* out, int length);

// The rate and channel count the device was opened with; 0 and 0 while no output is open.
void audioOutputFormat(int32_t* rate, int32_t* channels);
