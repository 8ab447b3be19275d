#include "frame_plan.h"

#include "clock/clock.h"
#include "clock/timeline_numbers.h"
#include "demo/demo.h"
#include "render/picture.h"

#include <GL/gl.h>

int64_t framesOfPart(int part, const PartClock& clock)
{
    int64_t k = 0;
    if (part == 1)
        while (clock.at(k) < partOneEnd)
            ++k;
    else
        while (clock.at(k) <= partTwoEnd)
            ++k;
    return k + 1;
}

// A frame of part one (lit and textured meshes) takes about a third longer to draw than one of part two
// (pictures and overlays over the whole frame).
constexpr int partOneDrawCost = 4, partTwoDrawCost = 3;

FramePlan videoPlan(const PartClock clocks[2], bool spanPerPart)
{
    FramePlan plan;
    for (int part = 0; part < 2; ++part)
        for (int64_t k = 0, frames = framesOfPart(part + 1, clocks[part]); k < frames; ++k)
            plan.times.push_back(clocks[part].at(k));
    for (int64_t i = 0; i < int64_t(plan.times.size()); ++i)
        plan.captured.push_back(i);
    size_t partTwo = size_t(framesOfPart(1, clocks[0])), all = plan.captured.size();
    if (spanPerPart)
        plan.spans = {{0, partTwo, partOneDrawCost}, {partTwo, all, partTwoDrawCost}};
    else
        plan.spans = {{0, all, partOneDrawCost}};
    return plan;
}

FramePlan stillsPlan(const std::vector<StillTime>& times, int part, const PartClock& clock)
{
    FramePlan plan;
    if (part == 2)
        plan.times.push_back(partOneEnd);  // part one's last, black frame: the next one switches to part two
    int64_t k = 0;
    for (const StillTime& time : times) {
        // Part one's frames stop short of its end, which only the still itself may reach.
        float limit = part == 1 && time.value > partOneEnd ? partOneEnd : float(time.value);
        while (clock.at(k) < limit)
            plan.times.push_back(clock.at(k++));
        plan.captured.push_back(int64_t(plan.times.size()));
        plan.times.push_back(float(time.value));
        ++k;
    }
    plan.spans = {{0, plan.captured.size(), 1}};
    return plan;
}

static void play(float time, bool draw)
{
    demoTime.store(time, std::memory_order_relaxed);
    if (!draw) {
        skipFrame();
        return;
    }
    clearPictureBars();
    renderFrame();
}

// The whole frame with an empty scissor box: its GL calls and the state they leave are the drawn frame's,
// with no pixel touched. The bars around the picture are left for the next drawn frame to clear.
static void playUnseen(float time)
{
    GLint pictureBox[4];
    glGetIntegerv(GL_SCISSOR_BOX, pictureBox);
    GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    demoTime.store(time, std::memory_order_relaxed);
    renderFrame();
    glScissor(pictureBox[0], pictureBox[1], pictureBox[2], pictureBox[3]);
    if (!scissored)
        glDisable(GL_SCISSOR_TEST);
}

void playTo(Player& player, const FramePlan& plan, int64_t index, bool skipAhead)
{
    for (; player.next < index - 1; ++player.next)
        play(plan.times[size_t(player.next)], !skipAhead);
    if (player.next < index) {
        skipAhead ? playUnseen(plan.times[size_t(player.next)]) : play(plan.times[size_t(player.next)], true);
        ++player.next;
    }
    play(plan.times[size_t(index)], true);
    ++player.next;
}
