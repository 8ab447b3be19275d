// The GL 1.1 layer over OpenGL ES 3: its pure pieces (how primitives become triangles, GLU's sizes and
// filters, the sphere's strips) by tables, and its drawing on a real ES 3 context of Mesa's, read back.
#include "platform/gl_webgl2/gl11_layer.h"
#include "platform/offscreen_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct PrimitiveCase {
    const char* name;
    unsigned mode;
    uint32_t count;
    std::vector<uint32_t> order;
};

TEST(Gl11Layer, PrimitivesBecomeTrianglesOfTheirOwnWinding)
{
    const PrimitiveCase cases[] = {
        {"triangles, a stray vertex dropped", GL_TRIANGLES, 7, {0, 1, 2, 3, 4, 5}},
        {"quads, two stray vertices dropped", GL_QUADS, 6, {0, 1, 2, 0, 2, 3}},
        {"a quad strip of two quads", GL_QUAD_STRIP, 6, {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}},
        {"a quad strip of one vertex too few", GL_QUAD_STRIP, 3, {}},
        {"a triangle strip turns every other", GL_TRIANGLE_STRIP, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"a fan", GL_TRIANGLE_FAN, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"a polygon is a fan", GL_POLYGON, 4, {0, 1, 2, 0, 2, 3}},
        {"lines keep whole pairs", GL_LINES, 3, {0, 1}},
    };
    for (const PrimitiveCase& c : cases) {
        PrimitiveDraw draw = primitiveDraw(c.mode, c.count);
        EXPECT_EQ(draw.order, c.order) << c.name;
        EXPECT_EQ(draw.esMode, c.mode == GL_LINES ? unsigned(GL_LINES) : unsigned(GL_TRIANGLES)) << c.name;
    }
}

TEST(Gl11Layer, MipmapSizesAreGlusNearestPowersOfTwo)
{
    const int32_t cases[][3] = {// size, largest texture, expected
                                {1, 4096, 1},    {2, 4096, 2},     {3, 4096, 4},     {5, 4096, 4},
                                {6, 4096, 8},    {7, 4096, 8},     {480, 4096, 512}, {640, 4096, 512},
                                {768, 4096, 1024}, {1024, 4096, 1024}, {3000, 1024, 1024}, {0, 4096, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(gluPowerOfTwo(c[0], c[1]), c[2]) << "size " << c[0] << ", largest " << c[1];
}

// A row of grey levels as RGBA pixels, and back.
std::vector<uint8_t> greys(std::initializer_list<int> levels)
{
    std::vector<uint8_t> pixels;
    for (int level : levels)
        pixels.insert(pixels.end(), {uint8_t(level), uint8_t(level), uint8_t(level), 255});
    return pixels;
}

TEST(Gl11Layer, ScalingAveragesTheAreaEachPixelCovers)
{
    // Enlarging 3 to 4: each output pixel covers three quarters of an input pixel.
    std::vector<uint8_t> in = greys({0, 90, 180}), out(16);
    scalePicture(in.data(), 3, 1, out.data(), 4, 1);
    EXPECT_EQ(out, greys({0, 60, 120, 180}));
    // Shrinking 4 to 3: each covers one and a third.
    in = greys({0, 60, 120, 180});
    out.assign(12, 0);
    scalePicture(in.data(), 4, 1, out.data(), 3, 1);
    EXPECT_EQ(out, greys({15, 90, 165}));
}

TEST(Gl11Layer, HalvingRoundsTheAverageOfTwoByTwoOrOfAPair)
{
    std::vector<uint8_t> square = greys({1, 2, 3, 4}), one(4);
    halvePicture(square.data(), 2, 2, one.data());
    EXPECT_EQ(one, greys({3}));  // (10 + 2) / 4
    std::vector<uint8_t> column = greys({1, 2});
    halvePicture(column.data(), 1, 2, one.data());
    EXPECT_EQ(one, greys({2}));  // (3 + 1) / 2
}

// The triangles of every strip, with whether each faces away from the centre (seen from outside, counter-
// clockwise); degenerate ones at the poles are left out.
void countFacing(const std::vector<SphereStrip>& strips, int& outward, int& inward)
{
    outward = inward = 0;
    for (const SphereStrip& strip : strips) {
        PrimitiveDraw draw = primitiveDraw(strip.glMode, uint32_t(strip.vertices.size()));
        for (size_t i = 0; i + 3 <= draw.order.size(); i += 3) {
            const float* a = strip.vertices[draw.order[i]].position;
            const float* b = strip.vertices[draw.order[i + 1]].position;
            const float* c = strip.vertices[draw.order[i + 2]].position;
            float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            float centre[3] = {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
            float facing = n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2];
            if (std::fabs(facing) < 1e-3f)
                continue;
            (facing > 0 ? outward : inward) += 1;
        }
    }
}

TEST(Gl11Layer, SpheresFaceOutOrInAsTheQuadricIsOriented)
{
    for (bool textured : {true, false})
        for (bool inside : {false, true}) {
            std::vector<SphereStrip> strips = sphereStrips(2.0, 20, 20, inside, textured);
            ASSERT_EQ(strips.size(), 20u) << "textured " << textured;  // stacks, or 18 strips and 2 fans
            for (const SphereStrip& strip : strips)
                for (const SphereVertex& v : strip.vertices) {
                    float r = std::sqrt(v.position[0] * v.position[0] + v.position[1] * v.position[1] +
                                        v.position[2] * v.position[2]);
                    ASSERT_NEAR(r, 2.0f, 1e-4f);
                    ASSERT_TRUE(v.texture[0] >= 0 && v.texture[0] <= 1 && v.texture[1] >= 0 && v.texture[1] <= 1);
                }
            int outward, inward;
            countFacing(strips, outward, inward);
            EXPECT_EQ(inside ? outward : inward, 0) << "inside " << inside << ", textured " << textured;
            EXPECT_GT(inside ? inward : outward, 700) << "inside " << inside << ", textured " << textured;
        }
}

TEST(Gl11Layer, SphereTextureRunsFromTheTopPoleDownAndAroundBackwards)
{
    std::vector<SphereStrip> strips = sphereStrips(1.0, 4, 2, false, true);
    ASSERT_EQ(strips.size(), 2u);
    const SphereVertex& first = strips[0].vertices[0];  // slice 0, upper edge of the strip: the equator
    EXPECT_FLOAT_EQ(first.texture[0], 1.0f);
    EXPECT_FLOAT_EQ(first.texture[1], 0.5f);
    const SphereVertex& pole = strips[0].vertices[1];
    EXPECT_FLOAT_EQ(pole.texture[1], 1.0f);
    EXPECT_FLOAT_EQ(pole.position[2], 1.0f);
    EXPECT_FLOAT_EQ(strips[0].vertices.back().texture[0], 0.0f);
}

// The layer on a real ES 3 context, 64 x 64.
class Gl11LayerDrawing : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(createOffscreenContext(offscreen, 64, 64, error)) << error;
    }
    void SetUp() override
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }
    // The pixel at x, y from the top-left, as RGBA.
    static std::array<int, 4> pixel(int x, int y)
    {
        std::vector<uint8_t> rgba = readOffscreenPixels(offscreen);
        const uint8_t* p = &rgba[(size_t(y) * 64 + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    static void quad(float left, float bottom, float right, float top)
    {
        glTexCoord2f(0, 0);
        glVertex3f(left, bottom, 0);
        glTexCoord2f(1, 0);
        glVertex3f(right, bottom, 0);
        glTexCoord2f(1, 1);
        glVertex3f(right, top, 0);
        glTexCoord2f(0, 1);
        glVertex3f(left, top, 0);
    }
    static OffscreenContext offscreen;
};
OffscreenContext Gl11LayerDrawing::offscreen;

using Rgba = std::array<int, 4>;

TEST_F(Gl11LayerDrawing, TheCurrentColourHoldsForLaterVerticesAndAfterGlEnd)
{
    glColor4f(1, 0, 0, 1);  // once, before glBegin: every vertex takes it
    glBegin(GL_QUADS);
    quad(-1, -1, 0, 1);
    glColor3f(0, 0, 1);  // mid-way: the next quad's vertices take it
    quad(0, 0, 1, 1);
    glEnd();
    glBegin(GL_QUADS);  // no colour given: the last one still holds
    quad(0, -1, 1, 0);
    glEnd();
    EXPECT_EQ(pixel(16, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(48, 16), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(48, 48), (Rgba{0, 0, 255, 255}));
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[2], 1.0f);
}

TEST_F(Gl11LayerDrawing, TexturesModulateTheColourAndKeepTheirLevels)
{
    // A 2 x 2 picture: its first row (t = 0) at the bottom of the quad.
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels), 0);
    glEnable(GL_TEXTURE_2D);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    quad(-1, -1, 1, 1);
    glEnd();
    EXPECT_EQ(pixel(16, 48), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(48, 48), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(16, 16), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(48, 16), (Rgba{255, 255, 255, 255}));
    glColor4f(0.5f, 1, 1, 1);
    glBegin(GL_QUADS);
    quad(-1, -1, 1, 1);
    glEnd();
    EXPECT_NEAR(pixel(48, 16)[0], 128, 1);
    glDisable(GL_TEXTURE_2D);  // the colour alone
    glColor4f(0, 1, 0, 1);
    glBegin(GL_QUADS);
    quad(-1, -1, 1, 1);
    glEnd();
    EXPECT_EQ(pixel(48, 16), (Rgba{0, 255, 0, 255}));

    // The levels as the texture keeps them: 2 x 2, then their average.
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 0);
    uint8_t level0[16] = {}, level1[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0);
    glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1);
    EXPECT_EQ(std::vector<uint8_t>(level0, level0 + 16), std::vector<uint8_t>(texels, texels + 16));
    EXPECT_EQ(std::vector<uint8_t>(level1, level1 + 4), (std::vector<uint8_t>{128, 128, 128, 255}));
    glDeleteTextures(1, &name);
}

TEST_F(Gl11LayerDrawing, AnIncompleteTextureDrawsThePlainColourAsInGl11)
{
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 0);
    glBindTexture(GL_TEXTURE_2D, 0);  // the default texture, which never gets an image
    glBegin(GL_QUADS);
    quad(-1, -1, 0, 1);
    glEnd();
    // A picture whose levels stop short while the filter wants them all.
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const uint8_t texels[16] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBegin(GL_QUADS);
    quad(0, -1, 1, 1);
    glEnd();
    EXPECT_EQ(pixel(16, 32), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(pixel(48, 32), (Rgba{255, 255, 0, 255}));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);  // now complete: black texels
    glBegin(GL_QUADS);
    quad(0, -1, 1, 1);
    glEnd();
    EXPECT_EQ(pixel(48, 32), (Rgba{0, 0, 0, 255}));
    glDeleteTextures(1, &name);
}

TEST_F(Gl11LayerDrawing, MatricesMultiplyOnTheRightAndGluAddsToThem)
{
    glTranslatef(1, 2, 3);
    glPushMatrix();
    gluLookAt(0, 0, 0, 1, 0, 0, 0, 1, 0);  // looking along +x: +x goes to -z
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const float expected[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << "element " << i;
    glPopMatrix();
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[0], 1.0f);
    glPopMatrix();  // nothing left to pop
    EXPECT_EQ(glGetError(), GLenum(GL_STACK_UNDERFLOW));

    glMatrixMode(GL_PROJECTION);
    glScalef(2, 2, 2);
    gluPerspective(90, 1, 1, 3);  // multiplies what stands, as GLU defines it
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_NEAR(m[0], 2.0f, 1e-6f);
    EXPECT_NEAR(m[10], -4.0f, 1e-6f);  // 2 * -(3 + 1) / (3 - 1)
    EXPECT_NEAR(m[11], -1.0f, 1e-6f);  // the scale leaves the w row
    EXPECT_NEAR(m[14], -6.0f, 1e-6f);  // 2 * -2 * 3 * 1 / 2
}

TEST_F(Gl11LayerDrawing, BackFacesAreCulledAsInGl11)
{
    glEnable(GL_CULL_FACE);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    quad(-1, -1, 0, 1);  // counter-clockwise: a front face
    glVertex3f(1, -1, 0);  // clockwise: culled
    glVertex3f(0, -1, 0);
    glVertex3f(0, 1, 0);
    glVertex3f(1, 1, 0);
    glEnd();
    EXPECT_EQ(pixel(16, 32), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixel(48, 32), (Rgba{0, 0, 0, 255}));
}

TEST_F(Gl11LayerDrawing, ASphereSeenFromInsideIsDrawnOnlyWhereOriented)
{
    glEnable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(90, 1, 0.1, 10);
    glMatrixMode(GL_MODELVIEW);
    glColor3f(1, 1, 1);
    GLUquadric* sphere = gluNewQuadric();
    gluSphere(sphere, 2, 20, 20);  // outside: every face seen from its centre is a back face
    EXPECT_EQ(pixel(32, 32), (Rgba{0, 0, 0, 255}));
    gluQuadricOrientation(sphere, GLU_INSIDE);
    gluSphere(sphere, 2, 20, 20);
    EXPECT_EQ(pixel(32, 32), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixel(0, 0), (Rgba{255, 255, 255, 255}));
    gluDeleteQuadric(sphere);
}

// What a window without a compositor does to show its last picture again: the picture copied into a
// texture, drawn back with the texel alone, and every state the frames rely on put back afterwards.
TEST_F(Gl11LayerDrawing, APictureCopiedIntoATextureIsDrawnBackWithTheTexelAlone)
{
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    quad(-1, -1, 0, 1);  // red on the left, black on the right
    glEnd();
    GLuint kept = 0;
    glGenTextures(1, &kept);
    glBindTexture(GL_TEXTURE_2D, kept);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 64, 64);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glColor3f(0, 0, 1);  // GL_MODULATE would draw black; GL_REPLACE ignores it
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    quad(-1, -1, 1, 1);
    glEnd();
    EXPECT_EQ(pixel(16, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(48, 32), (Rgba{0, 0, 0, 255}));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBegin(GL_QUADS);
    quad(-1, -1, 1, 1);
    glEnd();
    EXPECT_EQ(pixel(16, 32), (Rgba{0, 0, 0, 255}));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);  // not among the layer's
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
    glDeleteTextures(1, &kept);
}

TEST_F(Gl11LayerDrawing, PoppedAttributesPutBackTheGroupsThatWerePushed)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glViewport(8, 8, 32, 32);
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glViewport(0, 0, 64, 64);
    glColor3f(1, 1, 1);
    glPopAttrib();
    GLint value = 0, viewport[4] = {};
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &value);
    EXPECT_EQ(value, GL_FALSE);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{8, 8, 32, 32}));
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[1], 0.5f);
    // A drawing with the modulating environment it had: the texture is off, so the colour alone.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, 64, 64);
    glBegin(GL_QUADS);
    quad(-1, -1, 1, 1);
    glEnd();
    EXPECT_EQ(pixel(32, 32), (Rgba{64, 128, 191, 255}));

    // Only the viewport's group: the blend switch set meanwhile stays.
    glPushAttrib(GL_VIEWPORT_BIT);
    glViewport(1, 2, 3, 4);
    glEnable(GL_BLEND);
    glPopAttrib();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glPopAttrib();  // nothing left to pop
    EXPECT_EQ(glGetError(), GLenum(GL_STACK_UNDERFLOW));
}

}  // namespace
