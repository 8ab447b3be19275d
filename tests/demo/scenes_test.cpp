// The three scenes of part one, through the recorded GL calls: backdrops, meshes and their textures and
// colours, the fades that open and close each scene, and the state each scene leaves behind.
#include "demo_fixture.h"

#include "assets/mesh.h"
#include "demo/demo.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// One triangle per mesh slot, told apart by the x of its first vertex: slot + 1.
float meshVertices[meshSlotCount][9];
MeshFace meshFaces[meshSlotCount];

// The table receives pointers into the two arrays above, which live as long as the program, so the
// meshes stay valid after a test ends. A draw whose first vertex has x = 3 therefore came from
// slot 2.
void loadTinyMeshes()
{
    for (int slot = 0; slot < meshSlotCount; ++slot) {
        float x = float(slot + 1);
        float v[9] = {x, 0, 0, x, 1, 0, x, 0, 1};
        std::copy(v, v + 9, meshVertices[slot]);
        meshFaces[slot] = MeshFace{{{0, 0, 0}, {1, 1, 0}, {2, 0, 1}}};
        meshTable[slot] = Mesh{1, 3, meshVertices[slot], &meshFaces[slot]};
    }
}

class Scenes : public testing::Test {
protected:
    void SetUp() override
    {
        resetTimeline();
        loadTinyMeshes();
        // The cases keep away from the word's spawn windows, so that it is drawn.
        floatWordSpawnTime = -1000;
    }

    // Draws one frame at the given demoTime and returns what it drew. The tests read glRecorder
    // right afterwards for call counts and leftover GL state, so such checks belong before the
    // next frameAt.
    std::vector<Drawn> frameAt(float time)
    {
        atTime(time);
        renderFrame();
        return drawn();
    }
};

// The matrix operations and spheres of a frame up to its first mesh, as one line.
std::string backdropOperations()
{
    std::string ops;
    bool afterCamera = false;
    // Calls before gluLookAt are passed over and the first glBegin ends the line. Turns that
    // orient the first mesh follow the last sphere's pop, so they still show at the end of the
    // line.
    for (const GlCall& c : glRecorder.calls) {
        if (c.name == "gluLookAt")
            afterCamera = true;
        else if (!afterCamera)
            continue;
        else if (c.name == "glBegin")
            break;
        else if (c.name == "glPushMatrix")
            ops += "push ";
        else if (c.name == "glPopMatrix")
            ops += "pop ";
        else if (c.name == "glRotatef") {
            char text[64];
            // The axis components are printed without separators: "turn(90 100)" is 90 degrees
            // about (1, 0, 0), and "turn(100 001)" is 100 degrees about (0, 0, 1).
            std::snprintf(text, sizeof text, "turn(%g %g%g%g) ", c.args[0], c.args[1], c.args[2], c.args[3]);
            ops += text;
        } else if (c.name == "gluSphere")
            ops += "sphere" + std::to_string(int(c.args[1])) + " ";
    }
    return ops;
}

TEST_F(Scenes, BackdropsSpinEachSphereAboutItsOwnWorldAxis)
{
    // The spins are 0.25, -0.141 and 0.136 degrees per time unit, which gives 100, -56.4 and 54.4
    // at 400. The 90 degree tilts stand outside the inner push and pop, so they add up: the first
    // sphere turns about z, the second, tilted about x, turns about -y, and the third, tilted
    // about y as well, turns about x.
    frameAt(400);
    EXPECT_EQ(backdropOperations(),
              "push push turn(100 001) sphere260 pop turn(90 100) push turn(-56.4 001) sphere280 pop "
              "turn(90 010) push turn(54.4 001) sphere300 pop pop turn(90 100) ");
    frameAt(1000);
    EXPECT_EQ(backdropOperations(),
              "push push turn(250 001) sphere260 pop turn(90 100) push turn(-141 001) sphere280 pop "
              "turn(90 010) push turn(136 001) sphere300 pop pop turn(40 100) turn(-30 010) turn(56 100) ");
    frameAt(2500);
    EXPECT_EQ(backdropOperations(), "push turn(200 010) sphere360 pop ");
}

struct Expected {
    Drawn::Kind kind;
    unsigned texture;
    float red, alpha;
    bool blend, depthTest;
    // A sphere leaves meshX at 0 and a mesh leaves radius at 0. Both fields are compared for
    // either kind, so a sphere that reports a mesh vertex fails too.
    double radius = 0, meshX = 0;
};

TEST_F(Scenes, EachSceneDrawsItsBackdropAndMeshesWithTheirTexturesAndColours)
{
    // The first frame of the demo has blending still off; a later frame of scene 1 finds it on.
    frameAt(150);
    const struct {
        float time;
        // Only the leading draws, in drawing order; the word and the fades that follow are checked
        // apart. The last number of a mesh is its slot + 1, so 3 and 5 are slots 2 and 4.
        std::vector<Expected> draws;
    } scenes[] = {
        {200,
         {{Drawn::sphere, slotTexture(2), 1, 0.8f, true, false, 260},
          {Drawn::sphere, slotTexture(2), 1, 0.8f, true, false, 280},
          {Drawn::sphere, slotTexture(2), 1, 0.8f, true, false, 300},
          {Drawn::mesh, slotTexture(0), 0.33f, 0.8f, false, true, 0, 1}}},
        {1300,
         {{Drawn::sphere, slotTexture(3), 1, 0.8f, true, false, 260},
          {Drawn::sphere, slotTexture(4), 1, 0.8f, true, false, 280},
          {Drawn::sphere, slotTexture(2), 1, 0.8f, true, false, 300},
          {Drawn::mesh, slotTexture(1), 0.4f, 0.8f, false, true, 0, 2}}},
        {2500,
         {{Drawn::sphere, slotTexture(5), 1, 0.8f, false, false, 360},
          {Drawn::mesh, slotTexture(7), 1, 0.8f, false, true, 0, 3},
          {Drawn::mesh, slotTexture(0), 1, 0.8f, false, true, 0, 5}}},
    };
    for (const auto& scene : scenes) {
        std::vector<Drawn> frame = frameAt(scene.time);
        SCOPED_TRACE("demoTime " + std::to_string(scene.time) + "\n" + describe(frame));
        ASSERT_GE(frame.size(), scene.draws.size());
        for (size_t i = 0; i < scene.draws.size(); ++i) {
            const Expected& e = scene.draws[i];
            const Drawn& d = frame[i];
            EXPECT_EQ(d.kind, e.kind) << "draw " << i;
            EXPECT_EQ(d.texture, e.texture) << "draw " << i;
            EXPECT_FLOAT_EQ(d.red, e.red) << "draw " << i;
            EXPECT_FLOAT_EQ(d.alpha, e.alpha) << "draw " << i;
            EXPECT_EQ(d.blend, e.blend) << "draw " << i;
            // The blend factors have no effect while blending is off, as for the backdrop at 2500,
            // so they are compared only when it is on.
            if (d.blend) {
                EXPECT_EQ(d.blendDst, unsigned(GL_ONE)) << "draw " << i << ": the backdrop blends additively";
            }
            EXPECT_EQ(d.depthTest, e.depthTest) << "draw " << i;
            EXPECT_EQ(d.radius, e.radius) << "draw " << i;
            EXPECT_EQ(d.firstVertexX, e.meshX) << "draw " << i;
        }
        // One call serves all the spheres of a frame, because the orientation stays set on the
        // quadric. GLU_INSIDE makes the normals point inwards.
        std::vector<GlCall> orientations = glRecorderCalls("gluQuadricOrientation");
        ASSERT_EQ(orientations.size(), 1u);
        EXPECT_EQ(orientations[0].args[1], GLU_INSIDE);
        // The floating word follows the meshes, then only fades.
        const Drawn& word = frame[scene.draws.size()];
        EXPECT_EQ(word.kind, Drawn::sprite);
        EXPECT_EQ(word.texture, stripTexture(23));
        // A frame without a fade passes this loop; how many fades there are at which time is the
        // subject of FadesOpenAndCloseEachScene.
        for (size_t i = scene.draws.size() + 1; i < frame.size(); ++i)
            EXPECT_EQ(frame[i].kind, Drawn::fade);
        // What every scene leaves for the next frame.
        EXPECT_TRUE(glRecorderEnabled(GL_BLEND));
        EXPECT_EQ(glRecorder.blendSrc, unsigned(GL_SRC_ALPHA));
        EXPECT_EQ(glRecorder.blendDst, unsigned(GL_ONE_MINUS_SRC_ALPHA));
        // The spheres are drawn with the depth test off, so the frame has to switch it on again.
        // The depth mask matters to the next frame as well: glClear leaves the depth buffer
        // untouched while the mask is off.
        EXPECT_TRUE(glRecorderEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glRecorder.depthMask);
        EXPECT_TRUE(glRecorderEnabled(GL_TEXTURE_2D));
    }
}

struct FadeCase {
    float time;
    std::optional<std::pair<bool, float>> fade;  // white, alpha
};

TEST_F(Scenes, FadesOpenAndCloseEachScene)
{
    // s counts time units from 840. A slow rise with a ripple on it: 0.0115 + 0.05 * sin(1), about
    // 0.054, at s = 0.5, and about 1.4 at s = 59.9.
    auto flicker = [](double s) { return float(0.023 * s + 0.05 * std::sin(2 * s)); };
    // The ramps behind the numbers: 1 - t / 100 from 0, 1 - (t - 900) / 100 from 900, 0.3 * (t -
    // 2225) up to 2230, 1 - (t - 2230) / 10 after it, and (t - 2900) / 200 towards the end. Alphas
    // above 1, such as 0.3 * 4.9 = 1.47, are expected as passed to GL, before any clamping. At
    // 2240 a fade of alpha 0 is still drawn, while at 2250 there is none.
    const FadeCase cases[] = {
        {0, {{false, 1}}},          {50, {{false, 0.5f}}},          {99.5f, {{false, 0.005f}}},
        {100, {}},                  {840, {}},                      {840.5f, {{true, flicker(0.5)}}},
        {899.9f, {{true, flicker(59.9)}}},
        {900, {{true, 1}}},         {950, {{true, 0.5f}}},          {1000, {}},
        {2225, {}},                 {2226, {{true, 0.3f}}},         {2229.9f, {{true, 1.47f}}},
        {2230, {{true, 1}}},        {2240, {{true, 0}}},            {2250, {}},
        {2900, {}},                 {3000, {{false, 0.5f}}},        {3099.9f, {{false, 0.9995f}}},
    };
    for (const FadeCase& c : cases) {
        std::vector<Drawn> fades = drawnOfKind(frameAt(c.time), Drawn::fade);
        SCOPED_TRACE("demoTime " + std::to_string(c.time) + "\n" + describe(fades));
        ASSERT_EQ(fades.size(), c.fade ? 1u : 0u);
        if (!c.fade)
            continue;
        EXPECT_EQ(fades[0].red, c.fade->first ? 1.0f : 0.0f);
        // The tolerance covers times that a float can't hold exactly: near 2229.9 floats lie about
        // 0.00024 apart, which the slope of 0.3 turns into an alpha error below 0.0001.
        EXPECT_NEAR(fades[0].alpha, c.fade->second, 2e-4);
        EXPECT_TRUE(fades[0].blend);
        EXPECT_EQ(fades[0].blendSrc, unsigned(GL_SRC_ALPHA));
        EXPECT_EQ(fades[0].blendDst, unsigned(GL_ONE_MINUS_SRC_ALPHA));
    }
}

}  // namespace
