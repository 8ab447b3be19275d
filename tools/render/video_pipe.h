// A video written by the ffmpeg program: raw RGBA frames through a pipe, the sound from files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VideoPipe {
    int pid = -1;
    int input = -1;  // ffmpeg's standard input
};

// One part's sound: a track file cut or padded to the part's length; silence where there is no file.
struct SoundSegment {
    std::string file;  // empty: silence
    double seconds;
};

// Starts ffmpeg writing output from frames of that size and rate over the segments' sound, in order, the
// frames encoded at that x264 preset.
bool startVideo(VideoPipe& video, const std::string& output, int width, int height, int fps, const std::string& preset,
                const std::vector<SoundSegment>& sound, std::string& error);
// pixels: width * height RGBA, bottom row first as GL reads them back; ffmpeg gets the top row first.
bool writeVideoFrame(VideoPipe& video, const uint8_t* pixels, int width, int height, std::string& error);
// Closes the frames' pipe and waits for ffmpeg to finish the file.
bool finishVideo(VideoPipe& video, std::string& error);
