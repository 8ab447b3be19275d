// The game's frame through its recorded GL calls and the recording stand-in for the sound library: where
// monsters appear, how long they live and die at every frame rate, what a click hits and what it sounds like.
#include "assets/image.h"
#include "assets/pack.h"
#include "game/frame.h"
#include "game/game.h"
#include "game/library.h"
#include "gl_recorder.h"
#include "shell/shell.h"
#include "sound_recorder.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// A sprite as drawn, back in screen pixels, with the state it was drawn in.
struct Sprite {
    // x and y are the lower-left corner, with y counted upwards from the bottom of the screen,
    // unlike the pointer positions of the shell.
    double x, y, width, height;
    double alpha;
    unsigned texture;
    bool blend;
    unsigned blendSrc, blendDst;
};

std::string describe(const Sprite& s)
{
    std::ostringstream out;
    out << "(" << s.x << ", " << s.y << ") " << s.width << "x" << s.height << " alpha " << s.alpha << " texture "
        << s.texture << (s.blend ? " blended " : " opaque ");
    if (s.blend)
        out << std::hex << "0x" << s.blendSrc << "/0x" << s.blendDst;
    return out.str();
}

bool same(const Sprite& a, const Sprite& b)
{
    // The allowance of a thousandth of a pixel absorbs the float rounding of the way to plane
    // units and back.
    auto near = [](double p, double q) { return std::fabs(p - q) < 1e-3; };
    // Blend factors count only when blending is on, which is why backdrop() and strip() can leave
    // them at 0.
    return near(a.x, b.x) && near(a.y, b.y) && near(a.width, b.width) && near(a.height, b.height) &&
           std::fabs(a.alpha - b.alpha) < 1e-6 && a.texture == b.texture && a.blend == b.blend &&
           (!a.blend || (a.blendSrc == b.blendSrc && a.blendDst == b.blendDst));
}

void expectSprites(const std::vector<Sprite>& got, const std::vector<Sprite>& want)
{
    // ASSERT_EQ returns from this helper only, not from the calling test, but it keeps the loop
    // from indexing past the shorter list.
    ASSERT_EQ(got.size(), want.size()) << glRecorderNames();
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(same(got[i], want[i])) << "sprite " << i << "\n  got  " << describe(got[i]) << "\n  want "
                                           << describe(want[i]);
}

// Rebuilds the sprites from the recorded quads, taking plane units back to screen pixels.
std::vector<Sprite> drawnSprites()
{
    std::vector<Sprite> sprites;
    // Starts from GL's own defaults, although frame() has dropped the calls of earlier frames.
    // That holds only as long as a frame ends with blending off and binds and colours what it
    // draws; the tests check the blending with glRecorderEnabled.
    Sprite state{0, 0, 0, 0, 1, 0, false, GL_ONE, GL_ZERO};
    std::vector<std::vector<double>> corners;
    for (const GlCall& call : glRecorder.calls) {
        if ((call.name == "glEnable" || call.name == "glDisable") && call.args[0] == GL_BLEND) {
            state.blend = call.name == "glEnable";
        } else if (call.name == "glBlendFunc") {
            state.blendSrc = unsigned(call.args[0]);
            state.blendDst = unsigned(call.args[1]);
        } else if (call.name == "glBindTexture") {
            state.texture = unsigned(call.args[1]);
        } else if (call.name == "glColor") {
            state.alpha = call.args[3];
        } else if (call.name == "glBegin") {
            corners.clear();
        } else if (call.name == "glVertex") {
            corners.push_back(call.args);
        } else if (call.name == "glEnd" && corners.size() == 4) {
            // Taking the extremes makes the result independent of the order in which the corners
            // were sent. Primitives without exactly four vertices are left out.
            double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
            for (const auto& c : corners) {
                left = std::min(left, c[0]);
                right = std::max(right, c[0]);
                bottom = std::min(bottom, c[1]);
                top = std::max(top, c[1]);
            }
            Sprite s = state;
            // The plane runs from -1 to 1 over 640 pixels, so left = -1 gives 0 and a width of 2
            // gives 640.
            s.x = (left + 1) * 320;
            // The frame scales y by 1.33, which has to be applied to the vertex before going to
            // pixels. A bottom of -0.3916 becomes -0.5208 and then (1 - 0.5208) * 240 = 115, the
            // backdrop's lower edge.
            s.y = (bottom * 1.33 + 1) * 240;
            s.width = (right - left) * 320;
            s.height = (top - bottom) * 1.33 * 240;
            sprites.push_back(s);
        }
    }
    return sprites;
}

constexpr unsigned slotTexture = 100;  // textureSlots[k] holds 100 + k in these tests
constexpr unsigned overBlend[2] = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

Sprite backdrop() { return {0, 115, 640, 250, 1, slotTexture + 0, false, 0, 0}; }
Sprite strip() { return {151, 70, 337, 33, 1, slotTexture + 1, false, 0, 0}; }
Sprite cursorAt(double x, double y) { return {x, y, 43, 36, 1, slotTexture + 24, true, GL_SRC_ALPHA, GL_ONE}; }
// Cells are 83 pixels apart and rows count downwards, while y grows upwards. monster(11, 1, 1,
// ...) has its corner at 145 + 83 = 228 and 287 - 83 = 204 and uses texture 100 + 2 + 11 = 113.
// rise lifts a dying monster.
Sprite monster(int picture, int column, int row, double alpha, double rise = 0)
{
    return {145.0 + 83 * column, 287.0 - 83 * row + rise, 77, 76, alpha, slotTexture + 2 + picture, true,
            overBlend[0], overBlend[1]};
}

// The generator state whose next randomNext() is value: the state before value << 16, stepping back with
// the multiplier's inverse modulo 2^32.
uint32_t stateBefore(int32_t value)
{
    // The generator multiplies and then adds 12345, so the addition is undone first. Unsigned
    // arithmetic wraps modulo 2^32, which the inverse relies on; for value 0 the subtraction wraps
    // below zero and the next step brings it back to 0.
    return ((uint32_t(value) << 16) - 12345u) * 4005161829u;
}

void shellEvent(ShellEventKind kind, int32_t x, int32_t y)
{
    handleShellEvent({kind, x, y});
}

// Seed 1 makes the generator choose, in order: picture 11, column 1, row 1 and entry sound 2 for the first
// monster; then after a hit on it death sound 4, and picture 4, column 4, row 0 and entry sound 2 for the
// next; without a hit picture 20, column 1, row 1 and entry sound 1.
class GameFrame : public testing::Test {
protected:
    void SetUp() override
    {
        framesDrawn = 0;
        glRecorderReset();
        installSoundRecorder();
        monsterPicture = monsterColumn = monsterRow = 0;
        spawnTimer = 1.1f;
        monsterAlpha = 0.0f;
        dyingAlpha = 0.0f;
        dyingPicture = dyingColumn = dyingRow = 0;
        dyingShown = false;
        gamePace = GamePace{};
        frameClock = 5'000'000'000;
        framePeriod = second / 60;
        mousePosition = 0;
        mousePressed = 0;
        for (int k = 0; k < textureSlotCount; ++k)
            textureSlots[k] = slotTexture + k;
        for (int i = 0; i < soundVariants; ++i) {
            inSamples[i] = 11 + i;
            dieSamples[i] = 31 + i;
        }
        shootSample = 20;
        randomState = 1;
    }

    // The next frame, framePeriod after the one before on the frame clock.
    std::vector<Sprite> frame()
    {
        glRecorder.calls.clear();
        soundCalls.clear();
        if (framesDrawn++ > 0)
            frameClock += framePeriod;
        interactiveFrame();
        return drawnSprites();
    }

    static constexpr int64_t second = 1'000'000'000;
    int64_t framePeriod = second / 60;  // nanoseconds, rounded down: a 60 Hz frame comes a little early
    int framesDrawn = 0;

    // Pointer positions in window pixels (y down), as the shell reports them.
    static constexpr int bandX = 228 + 38, bandY = 480 - (204 - 38);      // below the first monster
    // Subtracting from 480 turns a height above the bottom into window y. The first monster's
    // corner is (228, 204) and its picture 76 high, so its middle is at height 242, window y 238.
    // The band point lies 38 below the corner, at height 166, window y 314.
    static constexpr int pictureX = 228 + 38, pictureY = 480 - (204 + 38);  // on the first monster
};

// Lists the plays in order with their arguments. Comparing the whole list also catches a sound too
// many.
std::vector<std::vector<int64_t>> playedSamples()
{
    std::vector<std::vector<int64_t>> played;
    for (const SoundCall& call : soundCallsOf("playSample"))
        played.push_back(call.args);
    return played;
}

TEST_F(GameFrame, FirstFrameSetsTheViewAndPlacesAMonsterAtOnce)
{
    std::vector<Sprite> sprites = frame();

    auto viewport = glRecorderCalls("glViewport");
    ASSERT_EQ(viewport.size(), 1u);
    EXPECT_EQ(viewport[0].args, (std::vector<double>{0, 0, 640, 480}));
    ASSERT_EQ(glRecorderCalls("glClear").size(), 1u);
    EXPECT_EQ(glRecorderCalls("glClear")[0].args[0], double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    ASSERT_EQ(glRecorderCalls("glFrustum").size(), 1u);
    EXPECT_EQ(glRecorderCalls("glFrustum")[0].args, (std::vector<double>{-1, 1, -1, 1, 1, 1500}));
    // Written as 1.33f because the recorded value was a float widened to double, which is not
    // equal to the double 1.33.
    EXPECT_EQ(glRecorderCalls("glScalef")[0].args, (std::vector<double>{1, 1.33f, 1}));
    EXPECT_TRUE(glRecorderEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glRecorderEnabled(GL_BLEND));

    EXPECT_EQ(playedSamples(), (std::vector<std::vector<int64_t>>{{-1, 13}})) << "entry sound 2";
    expectSprites(sprites, {backdrop(), strip(), monster(11, 1, 1, 0.02f), cursorAt(-21, 498)});
}

TEST_F(GameFrame, EachMonsterStaysFor51Frames)
{
    frame();
    // Counting starts at 2 because the call above was frame 1. The monster gains 0.02 of alpha in
    // each frame, so n is also the number of steps since it appeared.
    for (int n = 2; n <= 51; ++n) {
        std::vector<Sprite> sprites = frame();
        ASSERT_TRUE(playedSamples().empty()) << "a new monster in frame " << n;
        ASSERT_EQ(sprites.size(), 4u);
        EXPECT_NEAR(sprites[2].alpha, 0.02 * n, 1e-5) << "frame " << n;
        if (n == 50) {
            EXPECT_LT(spawnTimer, 1.0f) << "after 50 steps the timer is still below 1";
        }
    }
    // Fifty steps of the float 0.02 add up to slightly less than 1, so it takes the 51st to reach
    // the limit. The timer is looked at before the next step, which puts the new monster in frame
    // 52.
    EXPECT_GE(spawnTimer, 1.0f);
    std::vector<Sprite> sprites = frame();
    EXPECT_EQ(playedSamples(), (std::vector<std::vector<int64_t>>{{-1, 12}})) << "frame 52 places a monster";
    expectSprites(sprites, {backdrop(), strip(), monster(20, 1, 1, 0.02f), cursorAt(-21, 498)});
}

TEST_F(GameFrame, AHitMonsterRisesAndFadesFor143Frames)
{
    frame();
    shellEvent(ShellEventKind::leftDown, bandX, bandY);
    std::vector<Sprite> sprites = frame();
    EXPECT_EQ(playedSamples(), (std::vector<std::vector<int64_t>>{{-1, 20}, {-1, 31 + 4}}))
        << "the shot, then death sound 4";
    // In the frame of the hit both the live monster and its dying copy are drawn.
    expectSprites(sprites, {backdrop(), strip(), monster(11, 1, 1, 0.04f), monster(11, 1, 1, 0.993f, 0.35),
                            cursorAt(bandX - 21, 498 - bandY)});

    sprites = frame();
    EXPECT_EQ(playedSamples(), (std::vector<std::vector<int64_t>>{{-1, 13}})) << "no second shot for one press";
    // The kill makes room at once: the next monster comes in the following frame, without waiting
    // for the timer. The dying one has moved on by another 0.007 of alpha and 0.35 pixels, and is
    // drawn after the live one.
    expectSprites(sprites, {backdrop(), strip(), monster(4, 4, 0, 0.02f), monster(11, 1, 1, 0.986f, 0.70),
                            cursorAt(bandX - 21, 498 - bandY)});

    // Two dying frames were drawn above. From here five sprites mean that the dying monster, at
    // index 3, is still there, whether or not live monsters change meanwhile.
    int dyingFrames = 2;
    double lastAlpha = sprites[3].alpha;
    while ((sprites = frame()).size() == 5) {
        ++dyingFrames;
        lastAlpha = sprites[3].alpha;
        // Keeps a monster that never finishes dying from looping for ever.
        ASSERT_LE(dyingFrames, 143);
    }
    // Alpha is 1 - 0.007 * n after n frames: 0.006 after 142, still above 0, so one more frame
    // follows and draws it at -0.001.
    EXPECT_EQ(dyingFrames, 143);
    EXPECT_LT(lastAlpha, 0.0) << "the last dying frame draws it just below alpha 0";
    EXPECT_EQ(frame().size(), 4u);
}

TEST_F(GameFrame, ANewHitRestartsTheDyingMonster)
{
    frame();
    shellEvent(ShellEventKind::leftDown, bandX, bandY);
    frame();
    for (int i = 0; i < 10; ++i)
        frame();
    // The second monster, in column 4 of row 0.
    shellEvent(ShellEventKind::leftDown, 477 + 38, 480 - (287 - 38));
    std::vector<Sprite> sprites = frame();
    // Still five sprites, not six: there is one place for a dying monster. The first one, at an
    // alpha of about 0.923 after 11 frames, gives way to the second, which starts from the
    // beginning.
    ASSERT_EQ(sprites.size(), 5u);
    EXPECT_TRUE(same(sprites[3], monster(4, 4, 0, 0.993f, 0.35))) << describe(sprites[3]);
}

struct ShotCase {
    const char* what;
    std::vector<ShellEvent> events;  // between the first frame and the second
    std::vector<std::vector<int64_t>> sounds;
    bool kills;
};

// Every press is a shot, fired where it was pressed: a release or a move in the same batch of events, as a
// tap or a click on the move brings, does not take it back.
TEST_F(GameFrame, ShotsAndTheirSounds)
{
    const int x = bandX, y = bandY;
    using K = ShellEventKind;
    const ShotCase cases[] = {
        {"a press in the band", {{K::leftDown, x, y}}, {{-1, 20}, {-1, 35}}, true},
        {"a press on the picture", {{K::leftDown, pictureX, pictureY}}, {{-1, 20}}, false},
        {"a press and a release", {{K::leftDown, x, y}, {K::leftUp, x, y}}, {{-1, 20}, {-1, 35}}, true},
        {"a press, a move and a release", {{K::leftDown, x, y}, {K::mouseMove, x + 1, y}, {K::leftUp, x + 1, y}},
         {{-1, 20}, {-1, 35}}, true},
        {"a press in the band and a move off it", {{K::leftDown, x, y}, {K::mouseMove, pictureX, pictureY}},
         {{-1, 20}, {-1, 35}}, true},
        {"a press off the band and a move into it", {{K::leftDown, pictureX, pictureY}, {K::mouseMove, x, y}},
         {{-1, 20}}, false},
        {"a move alone", {{K::mouseMove, x, y}}, {}, false},
        {"a release alone", {{K::leftUp, x, y}}, {}, false},
    };
    for (const ShotCase& c : cases) {
        SetUp();
        frame();
        for (const ShellEvent& event : c.events)
            handleShellEvent(event);
        frame();
        EXPECT_EQ(playedSamples(), c.sounds) << c.what;
        EXPECT_EQ(dyingAlpha > 0, c.kills) << c.what;
        EXPECT_EQ(mousePressed, 0) << c.what << ": the shot took the press";
        frame();
        for (const std::vector<int64_t>& played : playedSamples())
            EXPECT_NE(played, (std::vector<int64_t>{-1, 20})) << c.what << ": a second shot for one press";
    }
}

TEST_F(GameFrame, TwoClicksBeforeOneFrameAreTwoShotsInTurn)
{
    frame();
    for (ShellEventKind kind : {ShellEventKind::leftDown, ShellEventKind::leftUp, ShellEventKind::leftDown})
        handleShellEvent({kind, pictureX, pictureY});
    frame();
    EXPECT_EQ(playedSamples(), (std::vector<std::vector<int64_t>>{{-1, 20}})) << "the first click";
    frame();
    EXPECT_EQ(playedSamples(), (std::vector<std::vector<int64_t>>{{-1, 20}})) << "the second, a step later";
    frame();
    EXPECT_TRUE(playedSamples().empty());
}

// The game's timers count steps of 1/60 s, whatever the frame rate: at 30 frames a second each frame runs two
// steps, at 144 some run one and some none, so a monster lasts 51/60 s and a dead one fades over 143/60 s.
TEST_F(GameFrame, AtAnyFrameRateTheGameKeepsItsPace)
{
    struct Case {
        int rate;         // frames a second
        int monsterFrames;  // the frame that places the second monster
    };
    const Case cases[] = {{30, 27}, {60, 52}, {144, 124}};
    for (const Case& c : cases) {
        SetUp();
        framePeriod = second / c.rate;
        frame();
        int frames = 1;
        do {
            frame();
            ASSERT_LT(++frames, 1000) << c.rate << " frames a second: no second monster";
        } while (playedSamples().empty());
        EXPECT_EQ(frames, c.monsterFrames) << c.rate << " frames a second";
        double took = double(frameClock - 5'000'000'000) / second;
        EXPECT_NEAR(took, 51.0 / 60, 1.0 / c.rate) << c.rate << " frames a second";

        // A hit, and the fade that follows it until the dead monster is no longer drawn.
        handleShellEvent({ShellEventKind::leftDown, 145 + 83 * monsterColumn + 38, 480 - (287 - 83 * monsterRow - 38)});
        do
            frame();  // at 144 frames a second the press may wait a frame for its step
        while (mousePressed);
        ASSERT_GT(dyingAlpha, 0.0f) << c.rate << " frames a second: the shot missed";
        int64_t hit = frameClock;
        while (dyingShown)
            frame();
        EXPECT_NEAR(double(frameClock - hit) / second, 143.0 / 60, 1.0 / c.rate) << c.rate << " frames a second";
    }
}

TEST(GamePace, StepsForFramesOfEveryRate)
{
    constexpr int64_t second = 1'000'000'000, ms = 1'000'000;
    struct Case {
        const char* what;
        std::vector<int64_t> gaps;  // nanoseconds between frames
        std::vector<int32_t> steps; // the steps of each frame after the first, which always runs one
    };
    const Case cases[] = {
        {"60 Hz", {second / 60, second / 60, second / 60}, {1, 1, 1}},
        {"60 Hz wavering by a millisecond",
         {second / 60 - ms, second / 60 + ms, second / 60 - ms, second / 60 + ms}, {1, 1, 1, 1}},
        {"30 Hz", {second / 30, second / 30 + ms, second / 30 - ms}, {2, 2, 2}},
        {"144 Hz", {second / 144, second / 144, second / 144, second / 144, second / 144, second / 144},
         {0, 0, 1, 0, 1, 0}},
        {"a burst of frames queued by the driver", {100'000, 100'000, second / 60}, {0, 0, 1}},
        {"a stall of a second: a few steps, not 60", {second, second / 60}, {mostStepsPerFrame, 1}},
        {"a clock that went back", {-second, second / 60}, {0, 1}},
    };
    for (const Case& c : cases) {
        GamePace pace;
        int64_t now = 7 * second;
        EXPECT_EQ(stepsDue(pace, now), 1) << c.what << ": the first frame";
        std::vector<int32_t> steps;
        for (int64_t gap : c.gaps)
            steps.push_back(stepsDue(pace, now += gap));
        EXPECT_EQ(steps, c.steps) << c.what;
    }
}

TEST(GamePace, OverTenSecondsEveryRateRunsSixHundredSteps)
{
    constexpr int64_t second = 1'000'000'000;
    for (int rate : {24, 30, 50, 60, 75, 120, 144, 165, 240}) {
        GamePace pace;
        int64_t steps = 0;
        for (int64_t k = 0; k <= 10 * rate; ++k)
            steps += stepsDue(pace, k * second / rate);
        EXPECT_NEAR(double(steps), 601.0, 1.0) << rate << " frames a second";
    }
}

struct HitCase {
    // dy counts upwards, so the band below the picture has negative values.
    int dx, dy;  // from the lower-left corner of the monster's picture
    int32_t hit;
    const char* what;
};

TEST(HitTest, TheBandBelowThePictureWithStrictEdges)
{
    const HitCase cases[] = {
        {0, -38, 0, "the picture's left edge"},  {1, -38, 1, "just inside the left edge"},
        {76, -38, 1, "just inside the right edge"}, {77, -38, 0, "the right edge"},
        {38, 0, 0, "the picture's lower edge"},   {38, -1, 1, "one pixel below the picture"},
        {38, -75, 1, "75 pixels below"},          {38, -76, 0, "a whole picture height below"},
        {38, 38, 0, "on the picture itself"},
    };
    // For column 2, row 1 the corner is (311, 204), and a hit needs 311 < x < 388 and 128 < y <
    // 204. So dy = -75, height 129, hits, and dy = -76, height 128, does not.
    const std::pair<int, int> cells[] = {{0, 0}, {5, 2}, {2, 1}};
    for (auto [column, row] : cells) {
        // hitTest takes the cell from these two globals, so they have to be set before the calls.
        monsterColumn = column;
        monsterRow = row;
        int left = 145 + 83 * column, bottom = 287 - 83 * row;
        for (const HitCase& c : cases)
            EXPECT_EQ(hitTest(left + c.dx, bottom + c.dy), c.hit)
                << c.what << ", column " << column << " row " << row;
    }
}

struct ChoiceCase {
    int32_t random, n, expected;
};

TEST(RandomChoice, RoundsToNearestWithTiesToEven)
{
    // The choice is random * n / 32768, rounded. 16384 * 21 / 32768 is 10.5 and goes to the even
    // 10, while 16385 lies just above and gives 11. n itself can come out: 32767 with n = 5 gives
    // 4.9998, hence 5, so there are n + 1 results, and 0 and n get about half the share of the
    // others.
    const ChoiceCase cases[] = {
        {16384, 21, 10},  // 10.5
        {8192, 2, 0},     // 0.5: row 0
        {24576, 2, 2},    // 1.5: row 2
        {4096, 4, 0},     {12288, 4, 2}, {20480, 4, 2}, {28672, 4, 4},
        {16383, 21, 10},  {16385, 21, 11}, {0, 21, 0}, {32767, 21, 21}, {32767, 5, 5}, {3277, 5, 1},
    };
    for (const ChoiceCase& c : cases) {
        randomState = stateBefore(c.random);
        EXPECT_EQ(randomUpTo(c.n), c.expected) << "randomNext() " << c.random << " with n " << c.n;
    }
}

struct CursorCase {
    int32_t x, y;  // window pixels
    double spriteX, spriteY;
};

TEST_F(GameFrame, TheCursorFollowsThePointerAdditively)
{
    // The sprite's corner is (x - 21, 498 - y), so (320, 240) gives (299, 258). Positions outside
    // the window are not clamped: (-5, -3) gives (-26, 501).
    const CursorCase cases[] = {
        {320, 240, 299, 258}, {0, 0, -21, 498}, {639, 479, 618, 19}, {-5, -3, -26, 501},
    };
    for (const CursorCase& c : cases) {
        shellEvent(ShellEventKind::mouseMove, c.x, c.y);
        std::vector<Sprite> sprites = frame();
        ASSERT_FALSE(sprites.empty());
        EXPECT_TRUE(same(sprites.back(), cursorAt(c.spriteX, c.spriteY)))
            << "pointer (" << c.x << ", " << c.y << "): " << describe(sprites.back());
        // The cursor is drawn last and with blending on, so the frame has to switch it off again;
        // drawnSprites() starts the next frame on that assumption.
        EXPECT_FALSE(glRecorderEnabled(GL_BLEND));
    }
}

}  // namespace
