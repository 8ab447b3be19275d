// Which drawing process draws which captured frame, into which slot of the frames' shared memory, decided
// while the capture runs. A process is handed runs of consecutive frames of one span at a time, taken from
// the front of what no process has yet; a process whose span has none left goes on to a later span's (it
// only plays forward, skipping to them), so that every process draws to the end. The writers take each
// span's frames in order and give their slots back.
#pragma once

#include "frame_plan.h"

#include <cstddef>
#include <vector>

struct ScheduleSpan {
    size_t begin, end;
    size_t unassigned;  // the first frame in no process's run
    size_t written;     // the writer's next frame
};

struct ScheduleProcess {
    size_t next = 0, end = 0;  // its run: frames not yet ordered
    size_t after = 0;          // it has played up to here: its frames from now on come after
    int ordered = 0;           // frames ordered and not yet drawn
    int span = 0;              // the span of its run; at the start, the span it begins with
    bool finished = false;     // it has been told there is nothing more
};

struct FrameSchedule {
    std::vector<ScheduleSpan> spans;
    std::vector<ScheduleProcess> processes;
    std::vector<int> freeSlots;  // the last given back is handed out first, so few slots are ever touched
    std::vector<int> slotOf;     // each captured frame's slot from its order until written; -1 otherwise
    std::vector<bool> drawn;
    int run = 1;    // frames in a run, at most
    int depth = 2;  // orders a process may have ahead of its drawing
};

// Processes begin with the spans shareProcesses gives them; slots are the frames the shared memory holds.
FrameSchedule makeSchedule(const FramePlan& plan, int processes, int slots, int run, int depth);

struct FrameOrder {
    int frame, slot;  // frame: an index into plan.captured
};

enum class NextOrder { order, wait, finished };

// The next frame for process p to draw and its slot; wait when its orders are enough ahead or no slot may
// go to it now (the last free slots are kept for the frames the writers wait for); finished once no frame
// it can reach is left (it is then finished for good).
NextOrder nextOrder(FrameSchedule& schedule, int p, FrameOrder& order);
void frameDrawn(FrameSchedule& schedule, int p, int frame);
// The writer of frame's span has taken it, which must be that span's next: its slot is free again.
void frameWritten(FrameSchedule& schedule, int frame);
