// The demo played on a virtual clock into an offscreen context: stills at chosen clock values, or the
// whole demo as a video.
#pragma once

#include "options.h"

#include <cstdint>

// Frame k of a part is drawn at k / fps seconds of its track, in the track's clock units.
struct PartClock {
    double unitsPerSecond;
    int fps;
    float at(int64_t frame) const { return float(double(frame) / fps * unitsPerSecond); }
};

// Frames a part draws from its first to its last: part one ends with its first frame at partOneEnd or
// later, part two with its first frame above partTwoEnd, when it asks to quit.
int64_t framesOfPart(int part, const PartClock& clock);

int runRenderer(const RenderOptions& options);  // the exit code
