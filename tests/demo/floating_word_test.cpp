// The floating word: when it spawns, where and which way it goes, and how it grows and drifts per frame.
#include "demo_fixture.h"

#include "assets/pack.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

namespace {

// The generator's own rule, to know the results a state gives without asking the code under test.
struct Lcg {
    // The state wraps modulo 2^32 and a result is its bits 16 to 30, so results run from 0 to
    // 32767. From state 1 the next state is 1103527590, which gives 16838.
    uint32_t state;
    int next()
    {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) & 0x7FFF);
    }
};

// Tests that loop over cases call SetUp again themselves, because a spawn in one case would change
// the spawn time and speeds that the next one starts from.
class FloatingWord : public testing::Test {
protected:
    void SetUp() override
    {
        resetTimeline();
        glEnable(GL_TEXTURE_2D);  // as every scene leaves it
    }
};

TEST_F(FloatingWord, SpawnsInTheFirstTenUnitsOfEvery400AfterMoreThan200)
{
    // Two conditions must both hold: more than 200 units since the last spawn, and a clock value
    // less than 10 past a multiple of 400. For 2400 and 2805, 405 units have passed and 2805 is 5
    // past 2800, so the word spawns.
    const struct {
        float spawnTime, time;
        bool spawns;
    } cases[] = {
        {0, 5, false},      // less than 200 units since the starting spawn time
        {0, 399.9f, false}, {0, 400, true}, {0, 409.9f, true}, {0, 410, false},
        {400, 800, true},   {400, 600, false},  // 200 since, but not in a window
        {600, 800, false},  // exactly 200 since is not more than 200
        {599, 800, true},   {2400, 2805, true},
    };
    for (const auto& c : cases) {
        SetUp();
        floatWordSpawnTime = c.spawnTime;
        atTime(c.time);
        drawFloatingWord();
        // A spawn stores the clock value as the new spawn time. This tells the two outcomes apart
        // because no case starts with a spawn time equal to its clock value.
        bool spawned = floatWordSpawnTime == c.time;
        EXPECT_EQ(spawned, c.spawns) << "spawn time " << c.spawnTime << ", demoTime " << c.time;
        EXPECT_EQ(drawn().empty(), c.spawns) << "a spawn frame draws nothing, any other draws the word";
    }
}

TEST_F(FloatingWord, SpawnTakesFourResultsForCornerAndSpeeds)
{
    randomState = 12345678;
    Lcg lcg{12345678};
    // The order matters: x, y, then the horizontal and the vertical speed. Declarators are
    // evaluated from left to right, so r1 is the first result.
    float r1 = float(lcg.next()), r2 = float(lcg.next()), r3 = float(lcg.next()), r4 = float(lcg.next());
    atTime(800);
    drawFloatingWord();
    // Results below 32768 put x from 70 to just under 370, and y from 50 to just under 250.
    EXPECT_FLOAT_EQ(floatWordX, r1 * 300 / 32768 + 70);
    EXPECT_FLOAT_EQ(floatWordY, r2 * 200 / 32768 + 50);
    // Only the size of the speed is compared here; its sign depends on the spawn corner, which
    // DirectionFollowsTheSideItSpawnedOn covers.
    EXPECT_FLOAT_EQ(std::abs(floatWordVelX), r3 * 2.5f / 32768);
    EXPECT_FLOAT_EQ(std::abs(floatWordVelY), r4 * 2.5f / 32768);
    EXPECT_EQ(randomState, lcg.state) << "exactly four results are drawn";
}

// The first state from 1 up whose first two results meet the predicate.
template <typename Predicate>
uint32_t stateGiving(Predicate wanted)
{
    // The bound ends the search for a predicate that is never met. The rarest one used here wants
    // r2 to be exactly 8192, one value in 32768, and is expected well within it.
    for (uint32_t s = 1; s < (1u << 24); ++s) {
        Lcg lcg{s};
        int r1 = lcg.next(), r2 = lcg.next();
        if (wanted(r1, r2))
            return s;
    }
    ADD_FAILURE() << "no state found";
    return 0;
}

TEST_F(FloatingWord, DirectionFollowsTheSideItSpawnedOn)
{
    // x = r1 * 300 / 32768 + 70 passes 200 from r1 = 14200; y = r2 * 200 / 32768 + 50 passes 100 above 8192.
    const struct {
        const char* what;
        bool (*wanted)(int r1, int r2);
        bool movesLeft, movesUp;
    } cases[] = {
        {"left half, low", [](int r1, int r2) { return r1 < 14200 && r2 < 8192; }, false, false},
        {"right half, low", [](int r1, int r2) { return r1 >= 14200 && r2 < 8192; }, true, false},
        {"left half, high", [](int r1, int r2) { return r1 < 14200 && r2 > 8192; }, false, true},
        {"right half, high", [](int r1, int r2) { return r1 >= 14200 && r2 > 8192; }, true, true},
        {"y exactly 100", [](int r1, int r2) { return r1 < 14200 && r2 == 8192; }, false, false},
    };
    for (const auto& c : cases) {
        SetUp();
        randomState = stateGiving(c.wanted);
        // With the spawn time reset to 0, 400 is both late enough and the start of a window, so
        // this frame spawns.
        atTime(400);
        drawFloatingWord();
        SCOPED_TRACE(c.what);
        ASSERT_EQ(floatWordSpawnTime, 400.0f);
        EXPECT_EQ(floatWordVelX < 0, c.movesLeft) << "x " << floatWordX << " speed " << floatWordVelX;
        EXPECT_EQ(floatWordVelY < 0, c.movesUp) << "y " << floatWordY << " speed " << floatWordVelY;
    }
    // This reads what the last case left behind, so "y exactly 100" must stay last in the table:
    // 8192 * 200 / 32768 + 50 is 100.
    EXPECT_EQ(floatWordY, 100.0f);
}

TEST_F(FloatingWord, GrowsFadesInAndDriftsOneStepPerFrame)
{
    floatWordX = 120;
    floatWordY = 80;
    floatWordVelX = 1.5f;
    // The vertical speed is subtracted from y, so a negative one moves the word up: 80 becomes
    // 81.5 after three frames.
    floatWordVelY = -0.5f;
    floatWordSpawnTime = 1200;
    // Blending is on beforehand so that the check at the end shows the drawing itself switches it
    // off.
    glEnable(GL_BLEND);
    for (int frame = 0; frame < 3; ++frame) {
        atTime(1300);  // the same clock value in every frame: the motion counts frames, not time
        drawFloatingWord();
        std::vector<Drawn> sprites = drawnOfKind(drawn(), Drawn::sprite);
        ASSERT_EQ(sprites.size(), 1u);
        const Drawn& word = sprites[0];
        EXPECT_EQ(word.texture, stripTexture(23));
        // The word is drawn before it is moved, so frame 0 still shows it at 120 and frame 2 at
        // 123, while the stored x ends one step further, at 124.5.
        EXPECT_NEAR(word.left, 120 + 1.5 * frame, 1e-3);
        EXPECT_NEAR(word.bottom, 80 + 0.5 * frame, 1e-3);
        // The scale is 1.5 and the alpha 0.3 at 100 units after the spawn; the next test finds 2.5
        // and 0.9 at 300. Both fit 0.5 + age / 100 and age * 0.003.
        EXPECT_NEAR(word.right - word.left, 200 * 1.5, 1e-3);
        EXPECT_NEAR(word.top - word.bottom, 21 * 1.5, 1e-3);
        EXPECT_FLOAT_EQ(word.alpha, 0.3f);
        EXPECT_TRUE(word.blend);
        EXPECT_EQ(word.blendSrc, unsigned(GL_SRC_ALPHA));
        EXPECT_EQ(word.blendDst, unsigned(GL_ONE));
        EXPECT_FALSE(word.depthMask) << "the word must not write depth";
    }
    EXPECT_FLOAT_EQ(floatWordX, 124.5f);
    EXPECT_FLOAT_EQ(floatWordY, 81.5f);
    EXPECT_FALSE(glRecorderEnabled(GL_BLEND));
    EXPECT_TRUE(glRecorder.depthMask);
}

TEST_F(FloatingWord, BeforeTheFirstSpawnTheWordStandsAtTheOriginGrowing)
{
    // 300 lies outside every spawn window, so the word is drawn with the reset state: age counted
    // from 0, and zero speeds that leave it in place.
    atTime(300);
    drawFloatingWord();
    std::vector<Drawn> sprites = drawnOfKind(drawn(), Drawn::sprite);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_NEAR(sprites[0].left, 0, 1e-3);
    EXPECT_NEAR(sprites[0].bottom, 0, 1e-3);
    EXPECT_NEAR(sprites[0].right, 200 * 2.5, 1e-3);
    EXPECT_FLOAT_EQ(sprites[0].alpha, 0.9f);
    EXPECT_EQ(floatWordX, 0.0f);
}

}  // namespace
