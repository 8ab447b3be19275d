// Which of the processes that draw side by side draws each captured frame: each span of the plan gets
// processes of its own, which take its frames in chunks, round and round.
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
// (count is at least the number of spans), so that the spans' streams are written side by side.
std::vector<SpanProcesses> shareProcesses(const FramePlan& plan, int count);
// Captured frame i, of span s, is drawn by the span's process ((i - begin) / chunk) % count.
int processOfFrame(const FramePlan& plan, const std::vector<SpanProcesses>& share, size_t i, int chunk);
// The captured frames process index draws, in order: those processOfFrame gives it.
std::vector<size_t> framesOfProcess(const FramePlan& plan, const std::vector<SpanProcesses>& share, int index,
                                    int chunk);
