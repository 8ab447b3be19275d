// Processes that draw the captured frames side by side. Each plays the demo on its own from the pack,
// skipping ahead to the frames it is told to draw, and draws each into the slot of the frames' shared
// memory that it is told: an order through one pipe, a report through another, so that either side learns
// through an end of file that the other has gone.
#pragma once

#include "frame_plan.h"
#include "frame_schedule.h"
#include "options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RenderProcess {
    int pid = -1;
    int orders = -1;   // the renderer's end: frames to draw, in the order they are to be drawn
    int reports = -1;  // the renderer's end: frames drawn, each once it is in its slot
};

// The slots every drawing process fills, made before the fork and so shared with each.
struct FramePool {
    uint8_t* slots = nullptr;
    int count = 0;
    size_t frameBytes = 0;
};

bool makeFramePool(FramePool& pool, int count, size_t frameBytes);
void freeFramePool(FramePool& pool);
inline uint8_t* poolSlot(const FramePool& pool, int slot)
{
    return pool.slots + size_t(slot) * pool.frameBytes;
}

// The frames a process plays, made after its initDemo (the tracks time the parts).
using PlanMaker = FramePlan (*)(const RenderOptions& options);

// Forks count processes that make their own offscreen context, run initDemo with its messages silenced
// (the caller shows them once) and draw what they are ordered. Must be called before the caller starts a
// thread or makes a GL context.
bool startRenderProcesses(std::vector<RenderProcess>& processes, int count, const FramePool& pool,
                          const RenderOptions& options, PlanMaker makePlan, std::string& error);
// Orders captured frame order.frame into slot order.slot; false once the process has gone.
bool orderFrame(RenderProcess& process, FrameOrder order);
// No more orders: the process ends once it has drawn those it has.
void endOrders(RenderProcess& process);
// The reports the process has sent since the last call, appended to drawn; false at its end of file.
bool takeReports(RenderProcess& process, std::vector<FrameOrder>& drawn);
// Waits for the processes to end, once finished (every frame drawn), or stops them first; returns false
// if one ended by a failure.
bool stopRenderProcesses(std::vector<RenderProcess>& processes, bool finished);
// Why process index did not deliver its frames, once it has ended.
std::string renderProcessFailure(std::vector<RenderProcess>& processes, int index);
