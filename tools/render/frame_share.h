// Which span of the plan each of the processes that draw side by side begins with.
#pragma once

#include "frame_plan.h"

#include <cstddef>
#include <vector>

// The span that captured frame i belongs to, in the plan's spans or a schedule's (any spans in order, each
// with its end).
template <class Span>
size_t spanOfFrame(const std::vector<Span>& spans, size_t i)
{
    size_t span = 0;
    while (span + 1 < spans.size() && i >= spans[span].end)
        ++span;
    return span;
}

// The processes that draw one span of the plan: [first, first + count).
struct SpanProcesses {
    int first, count;
};

// count processes shared out among the plan's spans by their frames and draw costs, at least one each
// (count is at least the number of spans), so that the spans' streams are written side by side from the
// start.
std::vector<SpanProcesses> shareProcesses(const FramePlan& plan, int count);
