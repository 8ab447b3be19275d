// A video written by the ffmpeg program: raw YUV 4:2:0 frames through pipes, the sound from files. ffmpeg
// encodes the streams of one run on one thread, and x264 spreads a small picture over few cores, so the
// sound has an encoder of its own, and the frames may come in consecutive segments with an encoder each, all
// running side by side; their streams are joined once all are done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The encoder of one segment of the frames, writing an MP4 file.
struct FrameEncoder {
    int pid = -1;
    int input = -1;  // its standard input, until the segment's last frame
    std::string file;
};

struct VideoPipe {
    std::vector<FrameEncoder> segments;
    int soundPid = -1;  // the sound's encoder
    std::string sound, output, segmentList;
};

// One part's sound: a track file cut or padded to the part's length; silence where there is no file.
struct SoundSegment {
    std::string file;  // empty: silence
    double seconds;
};

// Starts an ffmpeg for each file of segmentFiles, encoding frames of that size and rate at that x264 preset
// into it, and another encoding the sound segments, in order, into the M4A file sound; output is made of
// them. With more than one segment, segmentList names a file for the list of them that the join reads.
bool startVideo(VideoPipe& video, const std::string& output, const std::vector<std::string>& segmentFiles,
                const std::string& segmentList, const std::string& sound, int width, int height, int fps,
                const std::string& preset, const std::vector<SoundSegment>& soundSegments, std::string& error);
// Whether a path can stand in the list of segments that ffmpeg reads (it cannot hold a line break).
bool listablePath(const std::string& path);
// frame: the planes of one frame, top row first (captured_frame.h), the next of that segment.
bool writeVideoFrame(VideoPipe& video, size_t segment, const uint8_t* frame, size_t bytes, std::string& error);
// The segment's frames are all written: its encoder finishes while the others go on.
void endVideoSegment(VideoPipe& video, size_t segment);
// Closes the frames' pipes, waits for every encoder and, when complete, joins their streams into output;
// otherwise ends them and returns false.
bool finishVideo(VideoPipe& video, bool complete, std::string& error);
