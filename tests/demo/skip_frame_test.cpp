// Frames skipped instead of drawn: the timeline moves on as it does for drawn frames, and a frame drawn after
// skipped ones, with the one before it drawn too, is the frame a player drawing every frame gets.
#include "demo_fixture.h"

#include "assets/pack.h"
#include "demo/demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

// What the frames count, beside the picture.
struct TimelineState {
    float wordX, wordY, wordVelX, wordVelY, wordSpawnTime;
    uint32_t random;
    int32_t pictureIndex;
    float pictureCycleStart, pictureZoom;
    uint8_t partOneActive;
    int32_t switchPending;
    int quitRequests;

    // Compares the floats exactly, with no tolerance: a skipped frame has to arrive at the same
    // values as a drawn one, and a small difference would grow over the frames.
    bool operator==(const TimelineState&) const = default;
};

TimelineState timelineState()
{
    // The values are matched to the members by position, so this list has to keep the order of the
    // declaration; two swapped floats would still compile.
    return {floatWordX,        floatWordY,         floatWordVelX, floatWordVelY,
            floatWordSpawnTime, randomState,       pictureIndex,  pictureCycleStart,
            pictureZoom,        partOneActive,     switchPending, testShell.quitRequests};
}

// partOneActive is printed through int because a uint8_t would come out as a character.
std::string describe(const TimelineState& s)
{
    std::ostringstream out;
    out << "word (" << s.wordX << ", " << s.wordY << ") moving (" << s.wordVelX << ", " << s.wordVelY
        << ") born at " << s.wordSpawnTime << ", random state " << s.random << ", picture " << s.pictureIndex
        << " cycle from " << s.pictureCycleStart << " zoom " << s.pictureZoom << ", part one "
        << int(s.partOneActive) << ", switch pending " << s.switchPending << ", quits " << s.quitRequests;
    return out.str();
}

// The whole demo at a rate of one frame per 4.9 units: part one up to its black frame, then part two past
// its end. The step catches every spawn window of the floating word and many picture cycles.
std::vector<float> demoFrames()
{
    std::vector<float> times;
    // The frame that reaches 3100 is still added before the loop ends: k = 633, at about 3101.7.
    // Multiplying by k, rather than adding 4.9 again and again, keeps rounding errors from piling
    // up.
    for (int k = 0;; ++k) {
        times.push_back(4.9f * k);
        if (times.back() >= 3100)
            break;
    }
    // Time starts again at 0 here, so the list as a whole is not sorted. Part two begins at index
    // 634.
    for (int k = 0; 4.9f * k <= 3250; ++k)
        times.push_back(4.9f * k);
    return times;
}

bool sameDrawing(const Drawn& a, const Drawn& b)
{
    // Exact comparison of the GL state as well as the geometry. A field added to Drawn has to be
    // added here too, or differences in it go unnoticed.
    return a.kind == b.kind && a.texture == b.texture && a.red == b.red && a.alpha == b.alpha &&
           a.blend == b.blend && a.blendSrc == b.blendSrc && a.blendDst == b.blendDst &&
           a.depthTest == b.depthTest && a.depthMask == b.depthMask && a.left == b.left && a.bottom == b.bottom &&
           a.right == b.right && a.top == b.top && a.x == b.x && a.y == b.y && a.size == b.size &&
           a.angle == b.angle && a.radius == b.radius && a.firstVertexX == b.firstVertexX;
}

class SkipFrame : public testing::Test {
protected:
    // The tests also call this themselves before each pass, so that the drawn and the skipped run
    // start from the same state and the same random numbers.
    void SetUp() override
    {
        resetTimeline();
        randomState = 0x1F2E3D4C;
    }
    void TearDown() override
    {
        // meshTable outlives the test, so both slots go back to empty meshes for the tests that
        // run after it.
        meshTable[envMeshRest] = meshTable[envMeshDeformed] = Mesh{};
    }
};

TEST_F(SkipFrame, MovesTheTimelineAsADrawnFrameDoes)
{
    std::vector<float> times = demoFrames();
    std::vector<TimelineState> drawnStates, skippedStates;
    for (bool skip : {false, true}) {
        SetUp();
        for (float time : times) {
            atTime(time);
            skip ? skipFrame() : renderFrame();
            (skip ? skippedStates : drawnStates).push_back(timelineState());
        }
    }
    // Stops at the first frame that differs, since the states after it build on the wrong one.
    for (size_t k = 0; k < times.size(); ++k)
        ASSERT_EQ(skippedStates[k], drawnStates[k])
            << "after frame " << k << " at " << times[k] << "\n skipped: " << describe(skippedStates[k])
            << "\n drawn:   " << describe(drawnStates[k]);
    // The stretch holds what the comparison is about.
    EXPECT_GT(drawnStates.back().pictureIndex, 9) << "few picture cycles ended";
    EXPECT_GT(drawnStates.back().quitRequests, 0) << "part two did not reach its end";
    EXPECT_NE(drawnStates.back().random, 0x1F2E3D4Cu) << "the floating word never spawned";
}

TEST_F(SkipFrame, AFrameDrawnAfterSkippedOnesWithItsPredecessorDrawnIsTheFrameOfAFullPlay)
{
    std::vector<float> times = demoFrames();
    // Gives the index of the first frame at or after a time: 300 leads to frame 62, at 303.8.
    // Times of part two need its start as from, because a search from 0 would find 1200 in part
    // one.
    auto firstFrameFrom = [&](float time, size_t from = 0) {
        return size_t(std::find_if(times.begin() + from, times.end(), [&](float t) { return t >= time; }) -
                      times.begin());
    };
    size_t partTwo = firstFrameFrom(3100) + 1;
    const struct {
        const char* what;
        size_t frame;
    } cases[] = {
        {"the ship scene", firstFrameFrom(300)},
        {"the frame after a spawn", firstFrameFrom(800) + 1},
        {"the city scene's first frame", firstFrameFrom(900)},
        {"the breathing mesh's first frame", firstFrameFrom(2230)},
        {"the breathing mesh mid-way", firstFrameFrom(2600)},
        {"part one's black frame", partTwo - 1},
        {"part two's first frame", partTwo},
        {"the picture show", firstFrameFrom(1200, partTwo)},
        {"the end title", firstFrameFrom(3100, partTwo)},
    };
    for (const auto& c : cases) {
        std::vector<Drawn> full, stepped;
        for (bool skip : {false, true}) {
            SetUp();
            // Made anew for each pass, after the reset, so that no change the first pass made to
            // the mesh reaches the second.
            TinyMesh mesh;  // the breathing mesh shows in what is drawn
            for (size_t k = 0; k < c.frame; ++k) {
                atTime(times[k]);
                // With skip set, only the frame just before the tested one is drawn: for frame 62,
                // frames 0 to 60 are skipped and 61 is drawn. That one leaves the GL state that
                // the tested frame starts from, which a skipped frame isn't asked to do.
                skip && k + 1 < c.frame ? skipFrame() : renderFrame();
            }
            atTime(times[c.frame]);
            renderFrame();
            (skip ? stepped : full) = drawn();
        }
        // The form of std::equal with both end iterators also fails when the two lists differ in
        // length.
        EXPECT_TRUE(std::equal(stepped.begin(), stepped.end(), full.begin(), full.end(), sameDrawing))
            << c.what << ", frame " << c.frame << " at " << times[c.frame] << "\n after skipped frames:\n"
            << describe(stepped) << " after a full play:\n" << describe(full);
        // Two empty lists compare equal, so a frame that draws nothing would prove nothing. Only
        // part one's black frame, at partTwo - 1, may be empty.
        EXPECT_FALSE(full.empty() && c.frame + 1 != partTwo) << c.what << " drew nothing";
    }
}

}  // namespace
