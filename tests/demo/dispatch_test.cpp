// The frame dispatch of part one: which scene each clock value draws, the frame's preparation, and the
// black frame that ends part one and hands over to part two.
#include "demo_fixture.h"

#include "demo/demo.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The camera each scene sets, from t = demoTime / 350: the scene that drew a frame shows in its eye point.
std::array<double, 3> sceneEye(int scene, double time)
{
    // The default branch serves scene 3. At time 900, t is about 2.571, and the eye's x is about
    // -148.5 for scene 1 but 81.1 for scene 2, so the two sides of that boundary are easy to tell
    // apart.
    double t = time / 350;
    switch (scene) {
    case 1: return {150 * std::sin(t + 2), -80 * std::sin(t + 1), 250 * std::cos(t + 2)};
    case 2: return {150 * std::sin(t - 2), 80 * std::sin(t - 1), -200 * std::cos(t - 2)};
    default: return {200 * std::sin(t + 2), 150 - 80 * std::sin(t + 1), 260 * std::cos(t + 2)};
    }
}

// Returns 0 when no camera was set and -1 when the camera fits no scene, so an unknown camera
// fails against each expected value.
int sceneDrawn(float time)
{
    std::vector<GlCall> cameras = glRecorderCalls("gluLookAt");
    if (cameras.empty())
        return 0;
    EXPECT_EQ(cameras.size(), 1u);
    const std::vector<double>& a = cameras[0].args;
    // The first three arguments are the eye. The other six, the point looked at and the up
    // direction, are the same in all three scenes and cannot tell them apart.
    EXPECT_EQ(std::vector<double>(a.begin() + 3, a.end()), (std::vector<double>{0, 0, 15, 0, 1, 0}));
    for (int scene = 1; scene <= 3; ++scene) {
        auto eye = sceneEye(scene, time);
        // The small tolerance absorbs rounding differences between this calculation and the one
        // that drew the frame.
        if (std::abs(a[0] - eye[0]) < 1e-3 && std::abs(a[1] - eye[1]) < 1e-3 && std::abs(a[2] - eye[2]) < 1e-3)
            return scene;
    }
    return -1;
}

class Dispatch : public testing::Test {
protected:
    void SetUp() override { resetTimeline(); }
};

TEST_F(Dispatch, WindowsAreHalfOpenWithTheBoundaryInTheLaterScene)
{
    const struct {
        float time;
        int scene;  // 0: none
    } cases[] = {{0, 1},    {450, 1},      {899.99f, 1}, {900, 2}, {1500, 2},
                 {2229.99f, 2}, {2230, 3}, {3099.99f, 3}, {3100, 0}, {5000, 0}};
    for (const auto& c : cases) {
        // A frame at 3100 leaves partOneActive at 0, which would carry over into the next case.
        // The reset also sets demoTime to 0, so it has to come before atTime.
        SetUp();
        atTime(c.time);
        renderFrame();
        EXPECT_EQ(sceneDrawn(c.time), c.scene) << "demoTime " << c.time;
        // The flag drops in the same frame that finds no scene to draw.
        EXPECT_EQ(partOneActive, c.scene ? 1 : 0) << "demoTime " << c.time;
    }
}

TEST_F(Dispatch, EveryPartOneFrameStartsClearedUnderTheFrameProjection)
{
    // One time from each scene, and 3100 for the frame that ends part one, which needs the same
    // preparation.
    for (float time : {0.0f, 1000.0f, 2500.0f, 3100.0f}) {
        SetUp();
        atTime(time);
        renderFrame();
        std::string names = glRecorderNames();
        // Stops the test here if little was recorded, before calls[0] is read.
        ASSERT_GE(glRecorder.calls.size(), 10u);
        EXPECT_EQ(glRecorder.calls[0].name, "glEnable");
        EXPECT_EQ(glRecorder.calls[0].args, std::vector<double>{GL_CULL_FACE});
        EXPECT_EQ(glRecorderCalls("glClearColor").at(0).args, (std::vector<double>{0, 0, 0, 0}));
        EXPECT_EQ(glRecorderCalls("glClear").at(0).args,
                  std::vector<double>{GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT});
        EXPECT_EQ(glRecorderCalls("glFrustum").at(0).args, (std::vector<double>{-1, 1, -1, 1, 1, 1500}));
        EXPECT_EQ(glRecorderCalls("glScalef").at(0).args, (std::vector<double>{1, 1.33f, 1}));
        EXPECT_TRUE(glRecorderEnabled(GL_TEXTURE_2D));
        // The line break in the search text keeps it from matching glClearColor.
        EXPECT_LT(names.find("glClear\n"), names.find("glFrustum")) << names;
    }
}

TEST_F(Dispatch, FrameThatEndsPartOneIsBlackAndTheNextSwitches)
{
    atTime(3100);
    renderFrame();
    EXPECT_TRUE(drawn().empty()) << describe(drawn());
    EXPECT_EQ(partOneActive, 0);
    EXPECT_EQ(switchPending, 1) << "the switch belongs to the next frame";

    // There is no reset in between: this frame depends on the first having left partOneActive at 0
    // and switchPending at 1.
    atTime(3105);
    renderFrame();
    EXPECT_EQ(switchPending, 0);
    // The clock was set to 3105 just before, so the 0 comes from the switch.
    EXPECT_EQ(demoTime.load(), 0.0f);
    EXPECT_TRUE(glRecorderCalls("gluLookAt").empty()) << "part one drawn after its end";
}

}  // namespace
