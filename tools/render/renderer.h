// The demo played on a virtual clock into an offscreen context: stills at chosen clock values, or the
// whole demo as a video, drawn in one process or in several side by side.
#pragma once

#include "options.h"

int runRenderer(const RenderOptions& options);  // the exit code
