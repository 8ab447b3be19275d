// The audio output that the music plays through: MP3 streams decoded from memory while they play. The
// real program's layer is SDL2 audio over libmpg123 (ag_audio_sdl); the offline renderer and tests put
// their own behind the same calls. All but audioStreamPosition are called on the main thread.
#pragma once

#include <cstdint>

using AudioStream = uint32_t;  // 0: no stream

// Opens the output. Without a usable device the output is silent but consumes streams in real time.
void openAudioOutput();

// A stream over MP3 bytes that the caller keeps in place for the stream's life (nothing is copied);
// 0 when they are not an MP3 or no output is open. A new stream is not playing.
AudioStream createAudioStream(const uint8_t* bytes, uint32_t size);

void startAudioOutput();                  // output runs; playing streams advance
void playAudioStream(AudioStream stream); // from its beginning, once through, no looping
void stopAudioOutput();                   // all output stops; positions stand still
void freeAudioStream(AudioStream stream);

// Bytes of the stream's own decoded 16-bit PCM that the output has consumed since the stream was started;
// all bits set for a stream that does not exist. Safe on any thread.
uint32_t audioStreamPosition(AudioStream stream);
