// What MP3 tracks of a constant bit rate take, for the tools that choose a track's rate to fit its room.
#pragma once

#include <cmath>

// The constant bit rates of MPEG-1 layer III, in kbit/s, highest first.
constexpr int mp3BitRates[] = {320, 256, 224, 192, 160, 128, 112, 96, 80, 64, 56, 48, 40, 32};

// The bytes of a stream of that many sample frames at 44.1 kHz and a constant rate, as LAME writes it: 1152
// frames to an MP3 frame of 144 * rate / 44100 bytes, with the encoder's delay and the info frame in front.
inline double cbrBytes(double frames, int kbps)
{
    double mp3Frames = std::ceil((frames + 576 + 1152) / 1152) + 1;
    return mp3Frames * 144.0 * kbps * 1000 / 44100 + 1;
}
