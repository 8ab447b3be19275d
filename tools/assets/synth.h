// A small offline synthesiser: instruments that add one note each into a stereo buffer, send effects,
// and the master stage. Every voice is plain arithmetic on a seeded noise source, so a seed gives the same
// samples on every run.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"

constexpr int sampleRate = 44100;

struct Stereo {
    std::vector<float> left, right;
};

Stereo makeStereo(double seconds);
size_t frames(const Stereo& buffer);
void mixInto(Stereo& dst, const Stereo& src, float gain);

// Equal-tempered pitch of a MIDI note number.
double noteHz(double note);

// Drums and effects: start is a frame position (fractional), gain linear, pan -1..1.
void kick(Stereo& out, double start, float gain, float punch = 1);
void snare(Stereo& out, Rng& rng, double start, float gain);
void clap(Stereo& out, Rng& rng, double start, float gain);
void hat(Stereo& out, Rng& rng, double start, float gain, bool open, float pan);
void crash(Stereo& out, Rng& rng, double start, float gain, double seconds);
void riser(Stereo& out, Rng& rng, double start, double length, float gain);   // noise swept upwards
void impact(Stereo& out, Rng& rng, double start, float gain);                  // boom and sub drop

// Pitched voices: length in frames.
void bass(Stereo& out, double start, double length, double note, float gain, float brightness);
void pad(Stereo& out, double start, double length, double note, float gain, float pan);
void pluck(Stereo& out, double start, double note, float gain, float pan, float decay);
void lead(Stereo& out, double start, double length, double note, float gain, float pan);
void bell(Stereo& out, double start, double note, float gain, float pan);

// Send effects, applied to a whole bus.
void pingPongDelay(Stereo& bus, double delayFrames, float feedback, float mix);
void reverb(Stereo& bus, float roomSize, float damping, float wet);
void lowpassSweep(Stereo& bus, double from, double to, float startHz, float endHz);   // one-pole, for builds

// Master: gain envelope points (frame, gain) linearly between, gentle saturation, and peak normalising to
// the given ceiling. Returns the peak before normalising.
float master(Stereo& mix, const std::vector<std::pair<double, float>>& envelope, float ceiling);

// Interleaved 16-bit PCM with triangular dither from the seeded source.
std::vector<int16_t> toPcm16(const Stereo& mix, Rng& rng);
