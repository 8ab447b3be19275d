/*
 * Shares the drawing processes among the spans in proportion to their frames times draw cost, and
 * numbers each span's processes consecutively from 0.
 */
#include "frame_share.h"

std::vector<SpanProcesses> shareProcesses(const FramePlan& plan, int count)
{
    size_t spans = plan.spans.size();
    double weight = 0;
    for (const FrameSpan& span : plan.spans)
        weight += double(span.end - span.begin) * span.drawCost;
    std::vector<double> ideal(spans, 1.0);
    for (size_t s = 0; s < spans && weight > 0; ++s)
        ideal[s] = count * double(plan.spans[s].end - plan.spans[s].begin) * plan.spans[s].drawCost / weight;
    // One each, then each of the rest to the span furthest below its share.
    std::vector<int> given(spans, 1);
    // With 4 processes and equal costs, spans of 3000 and 1000 frames have ideals 3 and 1, so both
    // spare processes go to the first.
    for (int left = count - int(spans); left > 0; --left) {
        size_t pick = 0;
        for (size_t s = 1; s < spans; ++s)
            if (ideal[s] - given[s] > ideal[pick] - given[pick])
                pick = s;
        ++given[pick];
    }
    std::vector<SpanProcesses> share;
    int first = 0;
    for (int n : given) {
        share.push_back({first, n});
        first += n;
    }
    return share;
}
