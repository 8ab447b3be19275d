// A video written by the ffmpeg program: raw YUV 4:2:0 frames through a pipe, the sound from files. The sound is
// encoded by an ffmpeg of its own while the frames are, since ffmpeg encodes the streams of one run on one
// thread and the sound would take a good part of a quick capture; the two are joined once both are done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VideoPipe {
    int pid = -1;       // the frames' encoder
    int input = -1;     // its standard input
    int soundPid = -1;  // the sound's encoder
    std::string frames, sound, output;
};

// One part's sound: a track file cut or padded to the part's length; silence where there is no file.
struct SoundSegment {
    std::string file;  // empty: silence
    double seconds;
};

// Starts ffmpeg encoding frames of that size and rate at that x264 preset into the MP4 file frames, and
// another encoding the segments' sound, in order, into the M4A file sound; output is made of the two.
bool startVideo(VideoPipe& video, const std::string& output, const std::string& frames, const std::string& sound,
                int width, int height, int fps, const std::string& preset, const std::vector<SoundSegment>& segments,
                std::string& error);
// frame: the planes of one frame, top row first (captured_frame.h).
bool writeVideoFrame(VideoPipe& video, const uint8_t* frame, size_t bytes, std::string& error);
// Closes the frames' pipe, waits for both encoders and, when complete, joins their streams into output;
// otherwise ends them and returns false.
bool finishVideo(VideoPipe& video, bool complete, std::string& error);
