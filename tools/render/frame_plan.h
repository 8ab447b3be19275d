// The frames a run plays, in order, and a player that can reach any of them: every frame is drawn at its
// clock value, and the captured ones are read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A clock value that a still is drawn at.
struct StillTime {
    std::string text;  // as written, for the file name
    double value;      // clock units of the part's track
};

// Frame k of a part is drawn at k / fps seconds of its track, in the track's clock units.
struct PartClock {
    double unitsPerSecond;
    int fps;
    float at(int64_t frame) const { return float(double(frame) / fps * unitsPerSecond); }
};

// Frames a part draws from its first to its last: part one ends with its first frame at partOneEnd or
// later, part two with its first frame above partTwoEnd, when it asks to quit.
int64_t framesOfPart(int part, const PartClock& clock);

// Captured frames [begin, end) that go to one output stream; drawCost weighs a frame's drawing against the
// other spans' for sharing out the processes that draw.
struct FrameSpan {
    size_t begin, end;
    int drawCost;
};

struct FramePlan {
    std::vector<float> times;       // demoTime of every frame played, from the first after initDemo
    std::vector<int64_t> captured;  // the frames read back, ascending indices into times
    std::vector<FrameSpan> spans;   // the captured frames in order, cut into consecutive spans
};

// Both parts, every frame captured: one span per part, or one for both.
FramePlan videoPlan(const PartClock clocks[2], bool spanPerPart);
// The part played from its start at the frame rate up to each still, which is drawn at exactly its time in
// place of the frame due then. Part two begins after part one's last, black frame.
FramePlan stillsPlan(const std::vector<StillTime>& times, int part, const PartClock& clock);

struct Player {
    int64_t next = 0;  // the next frame of the plan to play
};

// Plays the plan on to frame index and draws it. The frames between are drawn in order, or, with skipAhead,
// skipped, all but the one just before, which is drawn with nothing reaching the picture so that what it
// leaves for the next frame is in place.
void playTo(Player& player, const FramePlan& plan, int64_t index, bool skipAhead);
