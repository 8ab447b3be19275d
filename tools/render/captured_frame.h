// A captured frame as a run hands it on: for pictures, RGBA as GL reads it back (bottom row first); for a
// video, the encoder's own YUV 4:2:0 planes, top row first. A video's frames are converted where they are
// drawn, by the same conversion ffmpeg would make, so that the processes drawing side by side share it
// and ffmpeg's one thread that takes the frames only passes them to the encoder.
#pragma once

#include "options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SwsContext;

struct FrameReader {
    int width = 0, height = 0;
    SwsContext* toYuv = nullptr;  // null: RGBA
    std::vector<uint8_t> rgba;    // the read-back frame (BGRA for a video), before its conversion
};

size_t capturedFrameBytes(const RenderOptions& options);
// Needs the GL context the frames are drawn in to be current for each read.
bool makeFrameReader(FrameReader& reader, const RenderOptions& options, std::string& error);
void readCapturedFrame(FrameReader& reader, uint8_t* frame);  // capturedFrameBytes of them
void freeFrameReader(FrameReader& reader);
