// Audio files of the common kinds (WAV, FLAC, Ogg Vorbis, Opus, MP3, AIFF) decoded from memory and
// resampled to stereo at the rate asked for: libsndfile reads the containers, the project's own MP3 decoder reads MP3,
// and libsamplerate converts the rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int trackRate = 44100;   // the tracks' rate

struct AudioSource {
    std::string format;         // "FLAC", "Ogg Vorbis", ...
    int rate = 0;
    int channels = 0;
    double seconds = 0;         // the whole file's length, as it decodes
    double statedSeconds = 0;   // the longer length the file states when it is cut short; 0 otherwise
    bool atLeast = false;       // so long that decoding stopped counting: it holds seconds or more
};

struct DecodedAudio {
    AudioSource source;
    std::vector<float> stereo;   // interleaved left and right at the rate asked for, from the start asked for
};

// "FLAC, 48000 Hz, 2 channels, 252.50 s", and ", cut short of the 300.00 s it states" where it is
std::string describeSource(const AudioSource& source);

// Decodes at most maxSeconds of the file from startSeconds on. False with the reason (what the bytes are,
// that they hold no samples, that the start lies past the end) when there is nothing to give.
bool decodeAudio(const uint8_t* bytes, size_t size, double startSeconds, double maxSeconds, int rate,
                 DecodedAudio& audio, std::string& error);
