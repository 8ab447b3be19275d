// The optional sound library's six C entries, as the game calls them. A library of one's own that takes
// the place of afterglow-sfx.so exports these signatures under the names of the library name table.
#pragma once

#include <cstdint>

extern "C" {
// The library's version; the game runs only when it is 3.3 as a 32-bit float.
using SfxVersionEntry = float (*)();
// Opens audio output (44100 Hz, 64 mixing channels, flags 1); nonzero when it is open.
using SfxInitEntry = int32_t (*)(int32_t frequency, int32_t channels, int32_t flags);
// Starts a sample at once on a free channel (channel -1), mixed with everything that plays; the channel
// used, or -1 for an unknown handle or when no channel is free.
using SfxPlaySampleEntry = int32_t (*)(int32_t channel, uint32_t sample);
// Copies a WAV file from memory before it returns (slot -1, mode 0x8000); its handle, 0 when refused.
using SfxLoadSampleEntry = uint32_t (*)(int32_t slot, const void* data, uint32_t mode, uint32_t length);
// Copies a Standard MIDI File from memory before it returns; its handle, 0 when refused.
using SfxLoadSongEntry = uint32_t (*)(const void* data, uint32_t length);
// Starts the song, looping, on its own; nonzero when it plays.
using SfxPlaySongEntry = int32_t (*)(uint32_t song);
}
