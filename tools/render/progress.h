// The progress line of a long run, on standard error: rewritten in place on a terminal, a line for every
// tenth of the way in a log.
#pragma once

#include <chrono>
#include <cstdint>

struct Progress {
    std::chrono::steady_clock::time_point started, shown, firstFrame;
    bool terminal = false;
};

void startProgress(Progress& progress);
double progressSeconds(const Progress& progress);
// done of total frames so far, with the rate since the first frame (the drawing processes' start-up before
// it would make the first estimates far too long) and the time that rate leaves.
void showProgress(Progress& progress, const char* what, int64_t done, int64_t total);
