// Which span of the plan each of the processes that draw side by side begins with.
#pragma once

#include "frame_plan.h"

#include <cstddef>
#include <vector>

// The span that captured frame i belongs to.
size_t spanOfFrame(const FramePlan& plan, size_t i);

// The processes that draw one span of the plan: [first, first + count).
struct SpanProcesses {
    int first, count;
};

// count processes shared out among the plan's spans by their frames and draw costs, at least one each
// (count is at least the number of spans), so that the spans' streams are written side by side from the
// start.
std::vector<SpanProcesses> shareProcesses(const FramePlan& plan, int count);
