/*
 * Checks how a number of processes is divided among a plan's spans in proportion to their work,
 * with at least one for each span in these cases, and that the spans' processes are numbered
 * without gaps.
 */
#include "frame_share.h"

#include <gtest/gtest.h>


namespace {

FramePlan planOf(const std::vector<FrameSpan>& spans)
{
    FramePlan plan;
    plan.spans = spans;
    // The last span's end serves as the frame count, so the list must not be empty and must be in
    // order.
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
    // Work is frames times the third number: 1860 * 4 = 7440 against 1926 * 3 = 5778, so of seven
    // processes the shares are 3.94 and 3.06, giving 4 and 3.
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
