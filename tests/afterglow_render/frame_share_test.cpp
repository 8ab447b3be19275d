#include "frame_share.h"

#include <gtest/gtest.h>

#include <map>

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

// Each process draws exactly the frames the renderer then takes from it, in order, and only frames of its
// own span: were the two to disagree, the renderer would wait for a frame that never comes.
TEST(FrameShare, EachProcessDrawsTheFramesTakenFromItInOrder)
{
    const struct {
        std::vector<FrameSpan> spans;
        int count, chunk;
    } cases[] = {
        {{{0, 100, 4}, {100, 203, 3}}, 7, 8},  // spans that do not end on a chunk
        {{{0, 10, 1}, {10, 11, 1}}, 3, 32},   // fewer chunks than processes
        {{{0, 64, 1}}, 4, 1},
    };
    for (const auto& c : cases) {
        FramePlan plan = planOf(c.spans);
        std::vector<SpanProcesses> share = shareProcesses(plan, c.count);
        std::map<int, std::vector<size_t>> taken;
        for (size_t i = 0; i < plan.captured.size(); ++i) {
            int process = processOfFrame(plan, share, i, c.chunk);
            ASSERT_GE(process, 0);
            ASSERT_LT(process, c.count);
            const SpanProcesses& own = share[spanOfFrame(plan, i)];
            EXPECT_TRUE(process >= own.first && process < own.first + own.count) << "frame " << i;
            taken[process].push_back(i);
        }
        for (int process = 0; process < c.count; ++process)
            EXPECT_EQ(framesOfProcess(plan, share, process, c.chunk), taken[process]) << "process " << process;
    }
}
