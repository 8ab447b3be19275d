// Processes that draw the captured frames side by side. Each plays the demo on its own from the pack,
// skipping ahead to its frames, and hands them back in order through a ring of slots in shared memory.
#pragma once

#include "frame_plan.h"
#include "frame_ring.h"
#include "options.h"

#include <string>
#include <vector>

struct RenderProcess {
    int pid = -1;
    FrameRing ring;
};

// The frames a process plays, made after its initDemo (the tracks time the parts).
using PlanMaker = FramePlan (*)(const RenderOptions& options);

// A process's ring holds this many of its chunks: it may draw ahead of the writer by that much, so that a
// chunk slower than the others holds the rest up only once the rings are full.
constexpr int chunksInRing = 4;

// Forks count processes, each with a ring of chunksInRing chunks, that make their own offscreen context, run
// initDemo with its messages silenced (the caller shows them once) and draw their chunks. Must be called
// before the caller starts a thread or makes a GL context.
bool startRenderProcesses(std::vector<RenderProcess>& processes, int count, int chunk, const RenderOptions& options,
                          PlanMaker makePlan, std::string& error);
// Waits for the processes to end, once finished (every frame taken), or stops them first; returns false
// if one ended by a failure.
bool stopRenderProcesses(std::vector<RenderProcess>& processes, bool finished);
// Why process index did not deliver its frames, once it has ended.
std::string renderProcessFailure(std::vector<RenderProcess>& processes, int index);
