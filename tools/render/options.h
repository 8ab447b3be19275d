// The command line of afterglow-render.
#pragma once

#include "frame_plan.h"

#include <cstdint>
#include <string>
#include <vector>

struct RenderOptions {
    std::string data = "data";     // --data, or the working directory's pack
    bool dataNamed = false;        // --data given: no other pack is looked for
    int fps = 30;
    int width = 640, height = 480;
    std::vector<StillTime> times;  // --at, ascending
    int part = 1;
    std::string outputDir;         // -o, with --at
    std::string video;             // --video
    std::string output;            // the video or the stills' folder as an absolute path, told at the start
    bool force = false;            // --force: an existing video OUT is replaced
    int jobs = 0;                  // --jobs; 0: from the machine's cores
    uint64_t memory = 0;           // --memory in bytes; 0: the lesser of 1 GiB and a quarter of what is free
    std::string preset = "veryfast";  // --preset: the H.264 encoder's speed
};

extern const char* const renderUsage;

// Checks the command line and renders what it asks for: the exit status, 2 for a wrong line.
int runRenderCommandLine(int argc, char** argv);
