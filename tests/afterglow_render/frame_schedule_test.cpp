// Which process draws which frame, into which slot: the spans the processes begin with, and a capture
// played out with made-up drawing costs, the writers taking each span's frames in order as soon as they
// are drawn.
#include "frame_schedule.h"
#include "frame_share.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>

namespace {

FramePlan planOf(const std::vector<FrameSpan>& spans)
{
    FramePlan plan;
    plan.spans = spans;
    for (size_t i = 0; i < spans.back().end; ++i)
        plan.captured.push_back(int64_t(i));
    return plan;
}

struct ShareCase {
    const char* name;
    std::vector<FrameSpan> spans;
    int count;
    std::vector<int> expected;  // processes per span
};

struct Played {
    bool completed = false;
    double seconds = 0;                   // when the last frame was drawn
    double busy = 0;                      // the processes' drawing, summed
    std::vector<std::vector<int>> drawn;  // each process's frames, in the order drawn
    std::string fault;
};

// Each process draws its orders one after the other: a frame of span s takes cost[s], and each run's first
// frame as much again (the unseen frame played before it); the process that is due first draws next. Slots
// must never be handed out twice at once.
Played play(const FramePlan& plan, const std::vector<double>& cost, int processes, int slots, int run)
{
    FrameSchedule schedule = makeSchedule(plan, processes, slots, run, 2);
    Played played;
    played.drawn.resize(size_t(processes));
    double now = 0;
    std::vector<std::deque<FrameOrder>> queued(static_cast<size_t>(processes));
    std::vector<double> busyUntil(size_t(processes), 0);
    std::set<int> slotsInUse;
    size_t frames = plan.captured.size(), written = 0;
    while (written < frames) {
        for (int p = 0; p < processes; ++p) {
            FrameOrder order;
            if (queued[size_t(p)].empty())
                busyUntil[size_t(p)] = std::max(busyUntil[size_t(p)], now);  // it waited for an order
            while (nextOrder(schedule, p, order) == NextOrder::order) {
                if (!slotsInUse.insert(order.slot).second || order.slot < 0 || order.slot >= slots) {
                    played.fault = "slot " + std::to_string(order.slot) + " handed out twice";
                    return played;
                }
                queued[size_t(p)].push_back(order);
            }
        }
        int next = -1;
        for (int p = 0; p < processes; ++p)
            if (!queued[size_t(p)].empty() && (next < 0 || busyUntil[size_t(p)] < busyUntil[size_t(next)]))
                next = p;
        if (next < 0) {
            played.fault = "stuck with " + std::to_string(written) + " of " + std::to_string(frames) + " written";
            return played;
        }
        FrameOrder order = queued[size_t(next)].front();
        queued[size_t(next)].pop_front();
        std::vector<int>& own = played.drawn[size_t(next)];
        double spent = cost[spanOfFrame(schedule.spans, size_t(order.frame))];
        if (own.empty() || own.back() + 1 != order.frame)
            spent *= 2;
        own.push_back(order.frame);
        busyUntil[size_t(next)] += spent;
        now = busyUntil[size_t(next)];
        played.busy += spent;
        played.seconds = std::max(played.seconds, now);
        frameDrawn(schedule, next, order.frame);
        for (ScheduleSpan& span : schedule.spans)
            while (span.written < span.end && schedule.drawn[span.written]) {
                slotsInUse.erase(schedule.slotOf[span.written]);
                frameWritten(schedule, int(span.written));
                ++written;
            }
    }
    played.completed = true;
    return played;
}

struct PlayCase {
    const char* name;
    std::vector<FrameSpan> spans;
    std::vector<double> cost;  // each span's frame, as it is drawn
    int processes, slots, run;
    double within;  // the capture's length against every process busy to the end, at most; 0: not measured
};

}  // namespace

TEST(FrameShare, ProcessesGoToTheSpansByTheirWork)
{
    const ShareCase cases[] = {
        {"the demo's parts on fifteen cores", {{0, 1860, 4}, {1860, 3786, 3}}, 7, {4, 3}},
        {"one each", {{0, 1860, 4}, {1860, 3786, 3}}, 2, {1, 1}},
        {"the odd one to the span furthest below its share", {{0, 1860, 4}, {1860, 3786, 3}}, 3, {2, 1}},
        {"a tiny span still gets one", {{0, 3, 1}, {3, 3000, 1}}, 4, {1, 3}},
        {"a tiny span first and few processes", {{0, 3000, 1}, {3000, 3003, 1}}, 2, {1, 1}},
        {"stills: one span takes them all", {{0, 5, 1}}, 5, {5}},
    };
    for (const ShareCase& c : cases) {
        std::vector<SpanProcesses> share = shareProcesses(planOf(c.spans), c.count);
        ASSERT_EQ(share.size(), c.expected.size()) << c.name;
        int next = 0;
        for (size_t s = 0; s < share.size(); ++s) {
            EXPECT_EQ(share[s].count, c.expected[s]) << c.name << ", span " << s;
            EXPECT_EQ(share[s].first, next) << c.name << ", span " << s;
            next += share[s].count;
        }
    }
}

TEST(FrameSchedule, EveryFrameIsDrawnOnceGoingForwardAndTheProcessesEndTogether)
{
    const std::vector<FrameSpan> demo = {{0, 1860, 4}, {1860, 3786, 3}}, hd = {{0, 3720, 4}, {3720, 7572, 3}};
    const PlayCase cases[] = {
        {"640x480: the parts cost what the plan says", demo, {4, 3}, 12, 600, 32, 1.02},
        {"1440x1080: the parts cost alike, part one's processes go on to part two", hd, {1, 1}, 12, 384, 20, 1.02},
        {"part two dearer than the plan says", demo, {3, 4}, 12, 600, 32, 1.02},
        {"slots for a few frames each", hd, {1, 1}, 12, 40, 2, 1.02},
        {"one process for two spans", demo, {4, 3}, 1, 6, 2, 0},
        {"fewer slots than processes", demo, {4, 3}, 5, 3, 2, 0},
        {"stills, one to a run", {{0, 7, 1}}, {1}, 5, 20, 1, 0},
        {"more processes than frames", {{0, 3, 1}, {3, 5, 1}}, {1, 1}, 8, 30, 4, 0},
    };
    for (const PlayCase& c : cases) {
        FramePlan plan = planOf(c.spans);
        Played played = play(plan, c.cost, c.processes, c.slots, c.run);
        ASSERT_TRUE(played.completed) << c.name << ": " << played.fault;
        std::vector<int> times(plan.captured.size(), 0);
        for (const std::vector<int>& own : played.drawn) {
            EXPECT_TRUE(std::is_sorted(own.begin(), own.end())) << c.name << ": a process went back";
            for (int frame : own)
                ++times[size_t(frame)];
        }
        EXPECT_EQ(std::count(times.begin(), times.end(), 1), long(times.size())) << c.name;
        if (c.within > 0) {
            EXPECT_LE(played.seconds / (played.busy / c.processes), c.within) << c.name;
        }
    }
}

// The frames the writers wait for always find a slot: with a pool barely larger than the processes, the
// frames ordered never hold every slot while a writer's next frame has none.
TEST(FrameSchedule, TheLastSlotsAreKeptForTheFramesTheWritersWaitFor)
{
    FramePlan plan = planOf({{0, 40, 1}, {40, 80, 1}});
    FrameSchedule schedule = makeSchedule(plan, 4, 3, 4, 2);
    FrameOrder order;
    std::vector<FrameOrder> given;
    for (int p = 0; p < 4; ++p)
        while (nextOrder(schedule, p, order) == NextOrder::order)
            given.push_back(order);
    // Part one's processes began first: frame 0 and the next of its run took two slots, and the last one was
    // left for part two's first frame, which its writer waits for, though another of part one's processes
    // asked before.
    std::set<int> frames;
    for (const FrameOrder& o : given)
        frames.insert(o.frame);
    EXPECT_EQ(frames, (std::set<int>{0, 1, 40}));
}
