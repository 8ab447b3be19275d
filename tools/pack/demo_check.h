// The checks of `afterglow-pack verify --demo`: that a pack can run both modes. Every entry either start-up
// loads is present and fits the buffer it is extracted into, the pictures decode and the sheets have the
// sizes they are cut by, the meshes load, the tracks last long enough for the timeline, and each mode's
// arena holds what its start-up allocates.
#pragma once

#include <string>
#include <vector>

#include "verify.h"

// A figure that the checks measure, such as a track's length or an arena's use, against what it needs.
struct DemoFigure {
    std::string text;
    bool passes;
};

// Adds a problem per failure to report and one line per figure to figures. packSize is the pack file's
// size, which the start-ups read whole into the arena.
void verifyDemoNeeds(VerifyReport& report, uint32_t packSize, std::vector<DemoFigure>& figures);
// The figure marked "ok" or "FAIL" in front.
std::string figureLine(const DemoFigure& figure);
