// Small sound files made in the tests (16-bit PCM WAVs and Standard MIDI Files), and their loading as the
// game loads them.
#pragma once

#include "game/library.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void putLittle(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

inline void putBig(Bytes& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Mono 16-bit PCM at 44100 Hz, every sample the same value.
inline Bytes constantWav(int16_t value, uint32_t frames)
{
    Bytes out;
    uint32_t dataBytes = frames * 2;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    putLittle(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLittle(out, 16, 4);
    putLittle(out, 1, 2);       // PCM
    putLittle(out, 1, 2);       // mono
    putLittle(out, 44100, 4);
    putLittle(out, 44100 * 2, 4);
    putLittle(out, 2, 2);
    putLittle(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLittle(out, dataBytes, 4);
    for (uint32_t i = 0; i < frames; ++i)
        putLittle(out, uint16_t(value), 2);
    return out;
}

// A variable-length quantity of a MIDI file.
inline Bytes midiLength(uint32_t value)
{
    Bytes out;
    for (uint32_t rest = value;; rest >>= 7) {
        out.insert(out.begin(), uint8_t((rest & 0x7F) | (out.empty() ? 0 : 0x80)));
        if (rest < 0x80)
            break;
    }
    return out;
}

// A format-0 MIDI file: the notes sound together at velocity 127 on the given program for ticks ticks,
// then silence for rest ticks (96 a quarter note at the default 120 beats a minute: 192 ticks a second).
inline Bytes chordMidi(std::initializer_list<uint8_t> notes, uint8_t program, uint32_t ticks, uint32_t rest = 0)
{
    Bytes track = {0x00, 0xC0, program};
    for (uint8_t note : notes)
        track.insert(track.end(), {0x00, 0x90, note, 127});
    Bytes delta = midiLength(ticks);
    bool first = true;
    for (uint8_t note : notes) {
        if (first)
            track.insert(track.end(), delta.begin(), delta.end());
        else
            track.push_back(0x00);
        track.insert(track.end(), {0x80, note, 0});
        first = false;
    }
    Bytes end = midiLength(rest);
    track.insert(track.end(), end.begin(), end.end());
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    Bytes out = {'M', 'T', 'h', 'd'};
    putBig(out, 6, 4);
    putBig(out, 0, 2);
    putBig(out, 1, 2);
    putBig(out, 96, 2);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    putBig(out, uint32_t(track.size()), 4);
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

inline uint32_t loadSample(const Bytes& file)
{
    return loadSampleEntry(-1, file.data(), 0x8000, uint32_t(file.size()));
}
