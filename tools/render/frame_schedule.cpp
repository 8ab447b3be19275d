#include "frame_schedule.h"

#include "frame_share.h"

#include <algorithm>

FrameSchedule makeSchedule(const FramePlan& plan, int processes, int slots, int run, int depth)
{
    FrameSchedule schedule;
    for (const FrameSpan& span : plan.spans)
        schedule.spans.push_back({span.begin, span.end, span.begin, span.begin});
    schedule.processes.assign(size_t(processes), ScheduleProcess{});
    // Too few to begin a span each, they all begin with the first and go on to the next.
    std::vector<SpanProcesses> share;
    if (size_t(processes) >= plan.spans.size())
        share = shareProcesses(plan, processes);
    for (size_t s = 0; s < share.size(); ++s)
        for (int p = share[s].first; p < share[s].first + share[s].count; ++p)
            schedule.processes[size_t(p)].span = int(s);
    for (int slot = slots - 1; slot >= 0; --slot)
        schedule.freeSlots.push_back(slot);
    schedule.slotOf.assign(plan.captured.size(), -1);
    schedule.drawn.assign(plan.captured.size(), false);
    schedule.run = run;
    schedule.depth = depth;
    return schedule;
}

// A new run for the process: its first from the span it begins with, later from the first span it can
// still reach that has frames left. Near the end of the capture the runs grow shorter, so that the
// processes finish close together.
static bool takeRun(FrameSchedule& schedule, ScheduleProcess& process, bool first)
{
    size_t spans = schedule.spans.size(), pick = spans;
    auto open = [&](size_t s) {
        const ScheduleSpan& span = schedule.spans[s];
        return span.unassigned < span.end && span.unassigned >= process.after;
    };
    if (first && open(size_t(process.span)))
        pick = size_t(process.span);
    for (size_t s = 0; s < spans && pick == spans; ++s)
        if (open(s))
            pick = s;
    if (pick == spans)
        return false;
    size_t left = 0;
    for (size_t s = pick; s < spans; ++s)
        left += schedule.spans[s].end - schedule.spans[s].unassigned;
    size_t shortest = size_t(std::min(schedule.run, 2));
    size_t length = std::clamp(left / (2 * schedule.processes.size()), shortest, size_t(schedule.run));
    ScheduleSpan& span = schedule.spans[pick];
    process.span = int(pick);
    process.next = span.unassigned;
    process.end = std::min(span.end, span.unassigned + length);
    span.unassigned = process.end;
    return true;
}

// Slots that must stay free: one for each unfinished span whose writer waits for a frame without one, so
// that the frame it needs next can always be drawn, other than frame itself.
static size_t keptSlots(const FrameSchedule& schedule, size_t frame)
{
    size_t kept = 0;
    for (const ScheduleSpan& span : schedule.spans)
        if (span.written < span.end && span.written != frame && schedule.slotOf[span.written] < 0)
            ++kept;
    return kept;
}

NextOrder nextOrder(FrameSchedule& schedule, int p, FrameOrder& order)
{
    ScheduleProcess& process = schedule.processes[size_t(p)];
    if (process.finished)
        return NextOrder::finished;
    if (process.next == process.end && !takeRun(schedule, process, process.after == 0 && process.end == 0)) {
        process.finished = true;
        return NextOrder::finished;
    }
    if (process.ordered >= schedule.depth)
        return NextOrder::wait;
    size_t frame = process.next;
    if (schedule.freeSlots.size() <= keptSlots(schedule, frame))
        return NextOrder::wait;
    order = {int(frame), schedule.freeSlots.back()};
    schedule.freeSlots.pop_back();
    schedule.slotOf[frame] = order.slot;
    ++process.next;
    process.after = frame + 1;
    ++process.ordered;
    return NextOrder::order;
}

void frameDrawn(FrameSchedule& schedule, int p, int frame)
{
    schedule.drawn[size_t(frame)] = true;
    --schedule.processes[size_t(p)].ordered;
}

void frameWritten(FrameSchedule& schedule, int frame)
{
    schedule.freeSlots.push_back(schedule.slotOf[size_t(frame)]);
    schedule.slotOf[size_t(frame)] = -1;
    ++schedule.spans[spanOfFrame(schedule.spans, size_t(frame))].written;
}
