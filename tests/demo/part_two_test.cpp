// Part two's schedule, through the recorded GL calls: the titles and strobes, the picture show and its
// overlay, the three groups of word strips, the black end and the quit.
#include "demo_fixture.h"

#include "demo/demo.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// What one recorded frame showed, reduced to the values the schedule table compares. An empty
// optional means the element was not drawn at all, which differs from being drawn with alpha 0, as
// the opening title is at time 0.
struct FrameSummary {
    std::optional<float> title, strobe, endTitle;  // alphas of what was drawn
    int pictures = 0;                               // rotated sprites
    int overlays = 0;
    std::vector<int> words;                         // strips of the bright passes, in drawing order
};

// Sorts each draw by kind, colour, texture and blend function. The order of the tests matters: the
// overlay and the two titles are also added with GL_ONE, so they must be taken out before the last
// test counts what remains as a word strip. A strip's shadow pass has another destination factor
// and falls through uncounted. Strip numbers come from subtracting texture names, which needs the
// strips' names to be consecutive.
FrameSummary summarise(const std::vector<Drawn>& frame)
{
    FrameSummary s;
    for (const Drawn& d : frame) {
        if (d.kind == Drawn::fade && d.red == 1)
            s.strobe = d.alpha;
        else if (d.kind == Drawn::rotated)
            ++s.pictures;
        else if (d.kind == Drawn::sprite && d.texture == overlayTexture)
            ++s.overlays;
        else if (d.kind == Drawn::sprite && d.texture == stripTexture(21))
            s.title = d.alpha;
        else if (d.kind == Drawn::sprite && d.texture == stripTexture(22))
            s.endTitle = d.alpha;
        else if (d.kind == Drawn::sprite && d.blendDst == GL_ONE)
            s.words.push_back(int(d.texture - stripTexture(0)));
    }
    return s;
}

class PartTwo : public testing::Test {
protected:
    void SetUp() override
    {
        resetTimeline();
        // The switch has been made; these cases look at the show alone.
        partOneActive = 0;
        // Must follow resetTimeline, which leaves the switch pending. With it still pending, the
        // first renderFrame would restart demoTime at 0, and every case would show the opening
        // instead of its own moment.
        switchPending = 0;
    }

    FrameSummary frameAt(float time)
    {
        atTime(time);
        renderFrame();
        return summarise(drawn());
    }
};

// One row of the schedule: the clock value and what the frame at that moment must hold. Overlay
// passes have no column because they follow from the pictures: two when the show runs, none
// otherwise.
struct ScheduleCase {
    float time;
    std::optional<float> title, strobe;
    int pictures;
    std::vector<int> words;
    std::optional<float> endTitle;
    int quits;
};

// Lets a failure message print an optional, which has no stream output of its own.
std::string show(const std::optional<float>& v)
{
    return v ? std::to_string(*v) : "none";
}

TEST_F(PartTwo, ScheduleDrawsWhatEachMomentShows)
{
    // The opening title's alpha is time / 100 and is not clamped, so 215 gives 2.15. The end title
    // counts the same way from 3000. The strobe is 1 - sin(1.05 * d), d counted from 210 and again
    // from 2960. Word group B runs on demoTime - 805 and group C on demoTime - 1508: 1749.5 gives
    // 944.5, which rounds to 944, while 1750.5 gives 945.5, which rounds to 946 and brings in
    // strip 10. Such halves are exact in a float, so these rows really test the ties.
    const std::vector<ScheduleCase> cases = {
        {0, 0.0f, {}, 0, {}, {}, 0},
        {100, 1.0f, {}, 0, {}, {}, 0},
        {210, 2.1f, {}, 0, {}, {}, 0},                        // the strobe starts only above 210
        {215, 2.15f, float(1 - std::sin(1.05 * 5)), 0, {}, {}, 0},
        {229.9f, 2.299f, float(1 - std::sin(1.05 * 19.9)), 0, {}, {}, 0},
        {230, {}, {}, 2, {}, {}, 0},                          // the show begins, the title is gone
        {459.9f, {}, {}, 2, {}, {}, 0},
        {460, {}, {}, 2, {0}, {}, 0},
        {490, {}, {}, 2, {0, 1}, {}, 0},                      // overlapping rows: the later on top
        {519.99f, {}, {}, 2, {0, 1}, {}, 0},
        {520, {}, {}, 2, {1}, {}, 0},
        {1039.9f, {}, {}, 2, {11}, {}, 0},
        {1264.4f, {}, {}, 2, {}, {}, 0},                      // group B's clock rounds 459.4 down
        {1264.5f, {}, {}, 2, {12}, {}, 0},                    // ... and 459.5 up, d = -0.5
        {1460, {}, {}, 2, {15}, {}, 0},                       // B keeps strip 15 up to 660, A's 3 ended at 650
        {1749.5f, {}, {}, 2, {9}, {}, 0},                     // 944.5 rounds to even: strip 10 not yet
        {1750.5f, {}, {}, 2, {9, 10}, {}, 0},
        {2416.5f, {}, {}, 2, {}, {}, 0},                      // group C: 908.5 rounds to 908
        {2417.5f, {}, {}, 2, {18}, {}, 0},
        {2577.4f, {}, {}, 2, {20}, {}, 0},
        {2960, {}, {}, 2, {}, {}, 0},
        {2970, {}, float(1 - std::sin(1.05 * 10)), 2, {}, {}, 0},
        {2985, {}, {}, 0, {}, {}, 0},                         // black from here
        {3000, {}, {}, 0, {}, {}, 0},
        {3000.5f, {}, {}, 0, {}, 0.005f, 0},
        {3200, {}, {}, 0, {}, 2.0f, 0},                       // not above 3200 yet
        {3200.5f, {}, {}, 0, {}, 2.005f, 1},
    };
    for (const ScheduleCase& c : cases) {
        // The picture show keeps its index and cycle start between frames, so each row starts from
        // a fresh timeline and does not depend on the rows before it.
        SetUp();
        FrameSummary got = frameAt(c.time);
        SCOPED_TRACE("demoTime " + std::to_string(c.time) + "\n" + describe(drawn()));
        // Presence is compared first and the value only when both sides have one. A missing title
        // is then reported as a failure, where reading an empty optional would be undefined.
        EXPECT_EQ(got.title.has_value(), c.title.has_value()) << "title: got " << show(got.title);
        if (got.title && c.title) {
            EXPECT_NEAR(*got.title, *c.title, 1e-4);
        }
        EXPECT_EQ(got.strobe.has_value(), c.strobe.has_value()) << "strobe: got " << show(got.strobe);
        if (got.strobe && c.strobe) {
            EXPECT_NEAR(*got.strobe, *c.strobe, 1e-4);
        }
        EXPECT_EQ(got.pictures, c.pictures);
        EXPECT_EQ(got.overlays, c.pictures ? 2 : 0);
        EXPECT_EQ(got.words, c.words);
        EXPECT_EQ(got.endTitle.has_value(), c.endTitle.has_value()) << "end title: got " << show(got.endTitle);
        if (got.endTitle && c.endTitle) {
            EXPECT_NEAR(*got.endTitle, *c.endTitle, 1e-4);
        }
        EXPECT_EQ(testShell.quitRequests, c.quits);
    }
}

// The shadow is drawn first, 7 to the right of the bright strip and 8 below it (47 against 40, 269
// against 277), so that the bright pass lands on top. Both passes carry the same alpha.
TEST_F(PartTwo, WordStripSlidesWithItsShadowInTwoPasses)
{
    atTime(470);  // strip 0, 10 units after its start
    renderFrame();
    std::vector<Drawn> strips;
    for (const Drawn& d : drawnOfKind(drawn(), Drawn::sprite))
        if (d.texture == stripTexture(0))
            strips.push_back(d);
    ASSERT_EQ(strips.size(), 2u) << describe(drawn());
    const Drawn &shadow = strips[0], &bright = strips[1];
    EXPECT_NEAR(shadow.left, 47, 1e-3);
    EXPECT_NEAR(shadow.bottom, 269, 1e-3);
    EXPECT_EQ(shadow.blendSrc, unsigned(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(shadow.blendDst, unsigned(GL_ONE_MINUS_SRC_COLOR));
    EXPECT_NEAR(bright.left, 40, 1e-3);
    EXPECT_NEAR(bright.bottom, 277, 1e-3);
    EXPECT_NEAR(bright.right - bright.left, 512, 1e-3);
    EXPECT_NEAR(bright.top - bright.bottom, 54, 1e-3);
    EXPECT_EQ(bright.blendSrc, unsigned(GL_SRC_ALPHA));
    EXPECT_EQ(bright.blendDst, unsigned(GL_ONE));
    for (const Drawn& d : strips) {
        EXPECT_TRUE(d.blend);
        EXPECT_FLOAT_EQ(d.alpha, 0.5f);
    }
    // The state left after the whole frame, not that of one draw: the additive blend function
    // stays set for whatever is drawn next.
    EXPECT_EQ(glRecorder.blendSrc, unsigned(GL_SRC_ALPHA));
    EXPECT_EQ(glRecorder.blendDst, unsigned(GL_ONE));
}

// With source colour S over D, the first pass gives S * (1 - alpha) + D * (1 - S). At alpha 1 only
// D * (1 - S) is left, so white texels turn the background black and black ones leave it alone.
// The second pass then adds S at full strength. Swapping the passes would darken the overlay
// itself.
TEST_F(PartTwo, OverlayDarkensAShiftedCopyThenAddsItself)
{
    atTime(300);
    renderFrame();
    std::vector<Drawn> overlay;
    for (const Drawn& d : drawnOfKind(drawn(), Drawn::sprite))
        if (d.texture == overlayTexture)
            overlay.push_back(d);
    ASSERT_EQ(overlay.size(), 2u);
    EXPECT_NEAR(overlay[0].left, 8, 1e-3);
    EXPECT_NEAR(overlay[0].bottom, -8, 1e-3);
    EXPECT_EQ(overlay[0].blendSrc, unsigned(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(overlay[0].blendDst, unsigned(GL_ONE_MINUS_SRC_COLOR));
    EXPECT_NEAR(overlay[1].left, 0, 1e-3);
    EXPECT_NEAR(overlay[1].bottom, 0, 1e-3);
    EXPECT_NEAR(overlay[1].right, 640, 1e-3);
    EXPECT_NEAR(overlay[1].top, 480, 1e-3);
    EXPECT_EQ(overlay[1].blendSrc, unsigned(GL_SRC_ALPHA));
    EXPECT_EQ(overlay[1].blendDst, unsigned(GL_ONE));
    for (const Drawn& d : overlay) {
        EXPECT_TRUE(d.blend);
        EXPECT_EQ(d.alpha, 1.0f);
    }
}

// A strip 512 wide on the 640 screen leaves 64 on either side. The opening title is centred in
// height too, (480 - 54) / 2 = 213, while the end title stands lower, at 190. Both times lie 50
// units after their title's start, hence alpha 0.5. Exactly one sprite is expected, so titles have
// no shadow pass.
TEST_F(PartTwo, TitlesStandCentredAndFadeInAdditively)
{
    const struct {
        float time;
        int strip;
        double bottom;
    } titles[] = {{50, 21, 213}, {3050, 22, 190}};
    for (const auto& t : titles) {
        SetUp();
        atTime(t.time);
        renderFrame();
        std::vector<Drawn> sprites = drawnOfKind(drawn(), Drawn::sprite);
        ASSERT_EQ(sprites.size(), 1u) << describe(drawn());
        EXPECT_EQ(sprites[0].texture, stripTexture(t.strip));
        EXPECT_NEAR(sprites[0].left, 64, 1e-3);
        EXPECT_NEAR(sprites[0].right, 576, 1e-3);
        EXPECT_NEAR(sprites[0].bottom, t.bottom, 1e-3);
        EXPECT_NEAR(sprites[0].top, t.bottom + 54, 1e-3);
        EXPECT_FLOAT_EQ(sprites[0].alpha, 0.5f);
        EXPECT_TRUE(sprites[0].blend);
        EXPECT_EQ(sprites[0].blendDst, unsigned(GL_ONE));
    }
}

TEST_F(PartTwo, FrameClearsColourOnlyWithoutDepthTest)
{
    atTime(600);
    renderFrame();
    // at(0) throws when no such call was recorded, which fails the test instead of reading past
    // the end.
    EXPECT_EQ(glRecorderCalls("glClear").at(0).args, std::vector<double>{GL_COLOR_BUFFER_BIT});
    EXPECT_FALSE(glRecorderEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glRecorderCalls("glFrustum").at(0).args, (std::vector<double>{-1, 1, -1, 1, 1, 1500}));
}

TEST_F(PartTwo, ShowOpensWithPlainWhiteTurningIntoTheFirstPicture)
{
    atTime(230);
    drawPictureShow();
    std::vector<Drawn> pictures = drawnOfKind(drawn(), Drawn::rotated);
    ASSERT_EQ(pictures.size(), 2u) << describe(drawn());
    EXPECT_EQ(pictures[0].texture, 0u);
    EXPECT_NEAR(pictures[0].size, 1 / 0.222, 1e-4);
    EXPECT_FLOAT_EQ(pictures[0].alpha, 1);
    EXPECT_FLOAT_EQ(pictures[0].angle, 45);
    EXPECT_EQ(pictures[1].texture, pictureTexture(0));
    EXPECT_FLOAT_EQ(pictures[1].size, 1);
    EXPECT_FLOAT_EQ(pictures[1].alpha, 0);
    EXPECT_FLOAT_EQ(pictures[1].angle, 0);
    for (const Drawn& d : pictures) {
        EXPECT_EQ(d.blendSrc, unsigned(GL_SRC_ALPHA));
        EXPECT_EQ(d.blendDst, unsigned(GL_ONE_MINUS_SRC_ALPHA));
    }
    // The show has to switch blending off again when it is done.
    EXPECT_FALSE(glRecorderEnabled(GL_BLEND));
}

TEST_F(PartTwo, CycleEndsOnTheFirstFrameAtNinetyDegreesAfterDrawingIt)
{
    // A reaches 90 at u = 434.006...
    atTime(230 + 434.5f);
    // The angle is 0.20737 * 434.5 = 90.1 here. The frame is still drawn with the old pair, and
    // only afterwards does the index move on and the cycle restart.
    drawPictureShow();
    std::vector<Drawn> last = drawnOfKind(drawn(), Drawn::rotated);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].texture, pictureTexture(0));
    EXPECT_NEAR(last[0].angle, 0.20737 * 434.5, 1e-3);
    EXPECT_EQ(last[1].texture, pictureTexture(1));
    EXPECT_EQ(pictureIndex, 3);
    // The new cycle starts at this frame's time, counted from 230, and not at the exact moment of
    // 90 degrees, so the overshoot of about half a unit is dropped. The frame at 435 is therefore
    // 0.5 into its cycle.
    EXPECT_FLOAT_EQ(pictureCycleStart, 434.5f);

    atTime(230 + 435);
    drawPictureShow();
    std::vector<Drawn> next = drawnOfKind(drawn(), Drawn::rotated);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].texture, pictureTexture(1));
    EXPECT_EQ(next[1].texture, pictureTexture(2));
    EXPECT_NEAR(next[1].angle, 0.20737 * 0.5, 1e-4);
    EXPECT_NEAR(next[1].size, std::pow(2.0, 0.005), 1e-5);
}

TEST_F(PartTwo, PicturesCrossFadeInOrderAndNeverPastTheLast)
{
    // One frame per clock unit through the whole show: every cross-fade, in order of first appearance.
    std::vector<std::pair<unsigned, unsigned>> fades;
    float lastIncomingAlpha = 0;
    for (float time = 230; time < 2985; time += 1) {
        atTime(time);
        drawPictureShow();
        std::vector<Drawn> pictures = drawnOfKind(drawn(), Drawn::rotated);
        ASSERT_EQ(pictures.size(), 2u);
        std::pair<unsigned, unsigned> fade{pictures[0].texture, pictures[1].texture};
        // A pair is noted only when it differs from the one before, so a skipped, repeated or
        // reversed cross-fade changes the list.
        if (fades.empty() || fades.back() != fade)
            fades.push_back(fade);
        lastIncomingAlpha = pictures[1].alpha;
    }
    std::vector<std::pair<unsigned, unsigned>> expected = {{0, pictureTexture(0)}};
    for (int p = 1; p < pictureCount; ++p)
        expected.push_back({pictureTexture(p - 1), pictureTexture(p)});
    EXPECT_EQ(fades, expected);
    // The index grows by two per cycle: 3 after the first, 13 after the sixth. In steps of one
    // unit a cycle lasts 435, so the seventh starts at 2610 and the last frame, at 2984 - 230 =
    // 2754, is 144 units into it. That is short of the 217 where the next pair would begin, so the
    // last picture is still fading in and none is needed after it.
    EXPECT_EQ(pictureIndex, 13);
    EXPECT_LE(lastIncomingAlpha, 0.7f);
}

// Does not use the PartTwo fixture, whose SetUp clears the pending switch that this test needs.
TEST(PartTwoSwitch, FirstFrameSwitchesTracksAndRestartsTheClock)
{
    resetTimeline();
    partOneActive = 0;
    atTime(3150);  // the clock as the first track left it
    renderFrame();
    EXPECT_EQ(switchPending, 0);
    EXPECT_EQ(demoTime.load(), 0.0f);
    std::vector<GlCall> deleted = glRecorderCalls("glDeleteTextures");
    ASSERT_EQ(deleted.size(), 1u);
    // The first argument is the count, then come all ten slots. The last two hold 0, a name
    // glDeleteTextures ignores.
    EXPECT_EQ(deleted[0].args,
              (std::vector<double>{10, slotTexture(0), slotTexture(1), slotTexture(2), slotTexture(3), slotTexture(4),
                                   slotTexture(5), slotTexture(6), slotTexture(7), 0, 0}));
    // Drawn at the restarted clock: the opening title, no quit although the old clock was past 3200.
    EXPECT_FLOAT_EQ(summarise(drawn()).title.value_or(-1), 0);
    EXPECT_EQ(testShell.quitRequests, 0);

    atTime(3250);
    renderFrame();
    EXPECT_TRUE(glRecorderCalls("glDeleteTextures").empty()) << "the switch ran twice";
    // A second switch would have set the clock back to 0.
    EXPECT_EQ(demoTime.load(), 3250.0f);
    EXPECT_EQ(testShell.quitRequests, 1);
    renderFrame();
    EXPECT_EQ(testShell.quitRequests, 2) << "the quit is posted on every frame past the end";
}

}  // namespace
