// The screen-space primitives, through their recorded GL calls: corners, texture coordinates, colours and
// the state each one leaves behind.
#include "gl_recorder.h"
#include "render/quads.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Corner = std::vector<double>;

// Strips the names from the matching calls and keeps their order, so a whole sequence can be
// compared with one literal. The recorder drops type suffixes: glVertex3f is found as "glVertex".
std::vector<Corner> recordedArgs(const char* name)
{
    std::vector<Corner> out;
    for (const GlCall& call : glRecorderCalls(name))
        out.push_back(call.args);
    return out;
}

// Where the frame projection puts an eye-space point, in window pixels of a 640x480 viewport.
std::array<double, 2> toWindow(double x, double y, double z)
{
    // The matrix is column-major, so p[12] to p[15] are the translation column. Clip z is not
    // needed. After the division by w, -1 to 1 becomes 0 to 640 across and 0 to 480 up, so y
    // counts from the bottom: a point at the centre gives (320, 240).
    const GlMatrix& p = glRecorder.projection;
    double cx = p[0] * x + p[4] * y + p[8] * z + p[12];
    double cy = p[1] * x + p[5] * y + p[9] * z + p[13];
    double cw = p[3] * x + p[7] * y + p[11] * z + p[15];
    return {(cx / cw + 1) * 320, (cy / cw + 1) * 240};
}

// y is the distance of the sprite's lower edge from the bottom of the screen: y 213 with height 54
// gives bottom 213 and top 267.
struct SpriteCase {
    float x, y, width, height;
    double left, bottom, right, top;  // expected window pixels
};

class SpritePlacement : public testing::TestWithParam<SpriteCase> {};

TEST_P(SpritePlacement, CornersLandOnTheScreenPixelsAsked)
{
    const SpriteCase& c = GetParam();
    glRecorderReset();
    // toWindow reads the recorder's projection, so it has to be loaded before any corner is
    // converted.
    loadFrameProjection();
    drawSprite(c.x, c.y, 1.0f, c.width, c.height, 7);
    std::vector<Corner> vertices = recordedArgs("glVertex");
    ASSERT_EQ(vertices.size(), 4u);
    // Corners in order top-right, top-left, bottom-left, bottom-right, all on the near plane after the
    // translation by -1.
    const double expected[4][2] = {{c.right, c.top}, {c.left, c.top}, {c.left, c.bottom}, {c.right, c.bottom}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vertices[i][2], 0.0) << "corner " << i;
        // The recorded vertices are the raw arguments, without the translation by -1 that is made
        // on the modelview matrix, so the depth is supplied here.
        auto window = toWindow(vertices[i][0], vertices[i][1], -1);
        // The slack of a thousandth of a pixel absorbs the rounding of the vertices to float.
        EXPECT_NEAR(window[0], expected[i][0], 1e-3) << "corner " << i << " x";
        EXPECT_NEAR(window[1], expected[i][1], 1e-3) << "corner " << i << " y";
    }
}

INSTANTIATE_TEST_SUITE_P(Quads, SpritePlacement,
                         testing::Values(SpriteCase{0, 0, 640, 480, 0, 0, 640, 480},       // the loading picture
                                         SpriteCase{64, 213, 512, 54, 64, 213, 576, 267},  // a centred strip
                                         SpriteCase{30, 0, 200, 21, 30, 0, 230, 21},       // touches the bottom
                                         SpriteCase{30, 426, 512, 54, 30, 426, 542, 480},  // touches the top
                                         SpriteCase{8, -8, 640, 480, 8, -8, 648, 472}));   // the overlay's shadow

// Compares exactly, with no tolerance: rounding an intermediate result to float could change the
// last bit and fail the test.
TEST(Quads, SpriteCornersAreComputedInDoubleAndRoundedOnce)
{
    glRecorderReset();
    drawSprite(37.5f, 279.25f, 0.5f, 512, 54, 3);
    std::vector<Corner> vertices = recordedArgs("glVertex");
    ASSERT_EQ(vertices.size(), 4u);
    // x0 is 75 / 640 - 1 = -0.8828125, and the right edge adds 512 * 2 / 640 = 1.6 to give
    // 0.7171875. The y terms are also divided by 1.33, the aspect ratio the primitives use.
    double x0 = 37.5 * 2 / 640 - 1, y0 = (279.25 * 2 / 480 - 1) / 1.33;
    EXPECT_EQ(vertices[0][0], double(float(x0 + 512.0 * 2 / 640)));
    EXPECT_EQ(vertices[0][1], double(float(y0 + 54.0 * 2 / 480 / 1.33)));
    EXPECT_EQ(vertices[2][0], double(float(x0)));
    EXPECT_EQ(vertices[2][1], double(float(y0)));
}

TEST(Quads, SpriteTexturesUprightWithTheGivenTextureAndAlpha)
{
    glRecorderReset();
    glEnable(GL_TEXTURE_2D);
    // Drops the test's own glEnable from the list but keeps the enabled state; otherwise the check
    // that the sprite makes no glEnable call would fail.
    glRecorder.calls.clear();
    drawSprite(0, 0, 0.25f, 640, 480, 42);
    // Texture row 0 (the picture's top row) along the top edge, s = 0 on the left.
    EXPECT_EQ(recordedArgs("glTexCoord"), (std::vector<Corner>{{1, 0}, {0, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(recordedArgs("glColor"), (std::vector<Corner>{{1, 1, 1, 0.25}}));
    EXPECT_EQ(recordedArgs("glBindTexture"), (std::vector<Corner>{{GL_TEXTURE_2D, 42}}));
    EXPECT_EQ(glRecorder.boundTexture, 42u);
    EXPECT_EQ(recordedArgs("glBegin"), (std::vector<Corner>{{GL_QUADS}}));
    EXPECT_TRUE(recordedArgs("glEnable").empty()) << "the sprite must leave texturing to the caller";
    EXPECT_TRUE(recordedArgs("glBlendFunc").empty());
}

// Compares the two complete call streams, so any extra, missing or reordered GL call shows. The
// argument orders differ: alpha comes last in the QuadSpec and third in drawSprite.
TEST(Quads, SpriteSharesOneQuadSpecWithDrawQuad)
{
    glRecorderReset();
    QuadSpec quad{100, 50, 200, 100, 0.5f};
    drawQuad(&quad, 5);
    // A copy, since the recorder is reset before the second drawing.
    std::vector<GlCall> direct = glRecorder.calls;
    glRecorderReset();
    drawSprite(100, 50, 0.5f, 200, 100, 5);
    // Must stop the test on a mismatch, because the loop indexes both lists by the size of one.
    ASSERT_EQ(glRecorder.calls.size(), direct.size());
    for (size_t i = 0; i < direct.size(); ++i) {
        EXPECT_EQ(glRecorder.calls[i].name, direct[i].name);
        EXPECT_EQ(glRecorder.calls[i].args, direct[i].args) << direct[i].name;
    }
}

// level is the grey expected in all three colour channels; the alpha is the one passed to
// drawFade.
struct FadeCase {
    int32_t white;
    bool texturingBefore;
    double level;
};

class Fade : public testing::TestWithParam<FadeCase> {};

TEST_P(Fade, CoversTheScreenUntexturedAndLeavesTexturingOn)
{
    const FadeCase& c = GetParam();
    glRecorderReset();
    loadFrameProjection();
    // Texturing has to be on after the fade even where it was off before, so the fade is not a
    // plain save and restore of that state.
    if (c.texturingBefore)
        glEnable(GL_TEXTURE_2D);
    glRecorder.calls.clear();
    drawFade(0, 0, 0.75f, c.white);

    EXPECT_EQ(recordedArgs("glColor"), (std::vector<Corner>{{c.level, c.level, c.level, 0.75}}));
    EXPECT_TRUE(glRecorderCalls("glTexCoord").empty());
    EXPECT_TRUE(glRecorderCalls("glBindTexture").empty());
    EXPECT_TRUE(glRecorderEnabled(GL_TEXTURE_2D));
    // Texturing is off while the quad is drawn.
    std::string names = glRecorderNames();
    // find gives npos, the largest size_t, for a missing name. A missing glDisable therefore fails
    // off < begin, while a missing glEnable would pass end < on and is caught by the enabled check
    // above.
    size_t off = names.find("glDisable"), begin = names.find("glBegin"), end = names.find("glEnd"),
           on = names.find("glEnable");
    EXPECT_TRUE(off < begin && end < on) << names;
    EXPECT_EQ(recordedArgs("glDisable"), (std::vector<Corner>{{GL_TEXTURE_2D}}));

    std::vector<Corner> vertices = recordedArgs("glVertex");
    ASSERT_EQ(vertices.size(), 4u);
    const double expected[4][2] = {{640, 480}, {0, 480}, {0, 0}, {640, 0}};
    for (int i = 0; i < 4; ++i) {
        auto window = toWindow(vertices[i][0], vertices[i][1], -1);
        EXPECT_NEAR(window[0], expected[i][0], 1e-3) << "corner " << i;
        EXPECT_NEAR(window[1], expected[i][1], 1e-3) << "corner " << i;
    }
    // The top edge is the bottom -1/1.33 plus the full height 1.50375939849624, about 0.75188,
    // summed in double and rounded to float once.
    EXPECT_EQ(vertices[0][1], double(float(-1 / 1.33 + 1.50375939849624)));
}

// The -3 case shows that white is not compared with 1: a negative value gives the white fade too.
INSTANTIATE_TEST_SUITE_P(Quads, Fade,
                         testing::Values(FadeCase{0, true, 0}, FadeCase{1, true, 1}, FadeCase{0, false, 0},
                                         FadeCase{-3, false, 1}));

// The corners are symmetric about the origin, so the rotation turns the sprite about its own
// centre and the translation places that centre. The third argument is half the width: 4.5 gives
// corners at x = 4.5 and -4.5.
TEST(Quads, RotatedSpriteTurnsAboutItsCentreOnTheNearPlane)
{
    glRecorderReset();
    drawRotatedSprite(0.17f, -0.1f, 4.5f, 0.6f, 45.0f, 9);
    EXPECT_EQ(recordedArgs("glTranslatef"), (std::vector<Corner>{{0.17f, -0.1f, -1}}));
    EXPECT_EQ(recordedArgs("glRotatef"), (std::vector<Corner>{{45, 0, 0, 1}}));
    EXPECT_EQ(recordedArgs("glBindTexture"), (std::vector<Corner>{{GL_TEXTURE_2D, 9}}));
    EXPECT_EQ(recordedArgs("glColor"), (std::vector<Corner>{{1, 1, 1, 0.6f}}));
    // The test does not enable texturing itself, so this primitive has to, unlike drawSprite.
    EXPECT_TRUE(glRecorderEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(recordedArgs("glTexCoord"), (std::vector<Corner>{{1, 0}, {0, 0}, {0, 1}, {1, 1}}));
    double up = double(float(4.5 / 1.33));
    EXPECT_EQ(recordedArgs("glVertex"),
              (std::vector<Corner>{{4.5, up, 0}, {-4.5, up, 0}, {-4.5, -up, 0}, {4.5, -up, 0}}));
}

// Starts each primitive from state that differs from the defaults, so one that resets to a default
// instead of restoring what it found is caught.
TEST(Quads, EveryPrimitiveLeavesBothMatricesAndTheBlendingAsFound)
{
    const std::vector<void (*)()> primitives = {
        [] { drawSprite(10, 20, 1, 30, 40, 1); },
        [] {
            QuadSpec quad{1, 2, 3, 4, 1};
            drawQuad(&quad, 2);
        },
        [] { drawFade(0, 0, 1, 1); },
        [] { drawRotatedSprite(0.5f, 0.25f, 2, 1, 30, 3); },
    };
    for (size_t i = 0; i < primitives.size(); ++i) {
        glRecorderReset();
        loadFrameProjection();
        // With an identity matrix, a primitive ending in glLoadIdentity would look as if it had
        // restored the modelview.
        glRotatef(20, 0, 1, 0);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glMatrixMode(GL_PROJECTION);  // a caller may leave either matrix selected
        // Taken after the setup and before the call, as the values to be found again afterwards.
        GlMatrix modelview = glRecorder.modelview, projection = glRecorder.projection;
        glRecorder.calls.clear();
        primitives[i]();
        // The selected matrix is the exception to leaving things as found: the projection was
        // selected before, and the modelview must be selected after.
        EXPECT_EQ(glRecorder.matrixMode, unsigned(GL_MODELVIEW)) << "primitive " << i;
        EXPECT_EQ(glRecorder.modelview, modelview) << "primitive " << i;
        EXPECT_EQ(glRecorder.projection, projection) << "primitive " << i;
        // An empty stack proves that pushes and pops balance; a leftover push would in time
        // overflow GL's limited stack.
        EXPECT_TRUE(glRecorder.modelviewStack.empty()) << "primitive " << i;
        EXPECT_EQ(glRecorder.blendSrc, unsigned(GL_SRC_ALPHA)) << "primitive " << i;
        EXPECT_EQ(glRecorder.blendDst, unsigned(GL_ONE)) << "primitive " << i;
        EXPECT_FALSE(glRecorderEnabled(GL_BLEND)) << "primitive " << i;
        EXPECT_EQ(glRecorderCalls("glBegin").size(), 1u) << "primitive " << i;
        EXPECT_EQ(glRecorderCalls("glVertex").size(), 4u) << "primitive " << i;
    }
}

}  // namespace
