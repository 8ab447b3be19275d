// The captured frames drawn by processes side by side and handed to the writers in order: a thread hands
// out the frames to draw as the schedule decides, and each span of the plan has a writer thread of its own,
// so that the spans' encoders run side by side; a failure in one stops the others.
#pragma once

#include "frame_plan.h"
#include "render_processes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// What becomes of each captured frame, given in order within its span with its number among them. The
// spans' frames may come from threads of their own at once.
using FrameSink = std::function<bool(size_t index, const uint8_t* pixels)>;

// Draws every captured frame of the plan in the processes, runs of up to run frames at a time, into the
// pool's slots; the processes are stopped and waited for before it returns.
bool drawSideBySide(std::vector<RenderProcess>& processes, const FramePool& pool, int run, const FramePlan& plan,
                    const FrameSink& sink);
