/*
 * Divides the drawing by arithmetic alone: shareProcesses turns the spans' weights into runs of
 * process numbers, and processOfFrame and framesOfProcess read that result in opposite directions.
 * Both need the same share and chunk, or a frame would be expected from a process that does not
 * draw it.
 */
#include "frame_share.h"

size_t spanOfFrame(const FramePlan& plan, size_t i)
{
    size_t span = 0;
    while (span + 1 < plan.spans.size() && i >= plan.spans[span].end)
        ++span;
    return span;
}

std::vector<SpanProcesses> shareProcesses(const FramePlan& plan, int count)
{
    size_t spans = plan.spans.size();
    double weight = 0;
    for (const FrameSpan& span : plan.spans)
        weight += double(span.end - span.begin) * span.drawCost;
    std::vector<double> ideal(spans, 1.0);
    // Spans of 300 and 100 frames at equal cost and a count of 8 give 6 and 2. If nothing has
    // weight, the shares stay at 1.
    for (size_t s = 0; s < spans && weight > 0; ++s)
        ideal[s] = count * double(plan.spans[s].end - plan.spans[s].begin) * plan.spans[s].drawCost / weight;
    // One each, then each of the rest to the span furthest below its share.
    std::vector<int> given(spans, 1);
    for (int left = count - int(spans); left > 0; --left) {
        size_t pick = 0;
        // The strict comparison leaves a tie with the earlier span.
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

int processOfFrame(const FramePlan& plan, const std::vector<SpanProcesses>& share, size_t i, int chunk)
{
    size_t s = spanOfFrame(plan, i);
    size_t local = i - plan.spans[s].begin;
    return share[s].first + int(local / size_t(chunk) % size_t(share[s].count));
}

std::vector<size_t> framesOfProcess(const FramePlan& plan, const std::vector<SpanProcesses>& share, int index,
                                    int chunk)
{
    size_t s = 0;
    while (s + 1 < share.size() && index >= share[s].first + share[s].count)
        ++s;
    const FrameSpan& span = plan.spans[s];
    // With 3 processes and chunks of 4, the second process of a span beginning at 0 draws frames 4
    // to 7, then 16 to 19. The span's end cuts the last chunk short.
    size_t step = size_t(share[s].count) * size_t(chunk);
    std::vector<size_t> frames;
    for (size_t first = span.begin + size_t(index - share[s].first) * chunk; first < span.end; first += step)
        for (size_t i = first; i < first + chunk && i < span.end; ++i)
            frames.push_back(i);
    return frames;
}
