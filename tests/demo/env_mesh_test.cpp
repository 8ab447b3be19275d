// The breathing mesh: slot 4 rebuilt from slot 3 by per-axis factors of the clock, with reflection
// coordinates from the rest shape's normals as the camera sees them.
#include "demo_fixture.h"

#include "assets/mesh.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::array<float, 3> factorsAt(double t)
{
    return {float(1 + 0.21 * std::sin(t / 180 - 2)),
            float(1 + 0.1 * std::sin(t / 180) + 0.15 * std::cos(t / 200 + 10)),
            float(1 + 0.23 * std::sin(t / 175 + 1))};
}

TEST(EnvMesh, ScalesEveryVertexOfTheRestShapeByTheClocksFactors)
{
    resetTimeline();
    TinyMesh mesh;
    for (float time : {2230.0f, 2600.0f, 3050.0f}) {
        demoTime.store(time);
        deformEnvMesh();
        deformEnvMesh();  // the rest shape is read each time, not the last result
        auto f = factorsAt(time);
        for (int i = 0; i < 12; ++i)
            EXPECT_FLOAT_EQ(mesh.deformed[i], f[i % 3] * mesh.rest[i]) << "time " << time << ", coordinate " << i;
    }
    EXPECT_EQ(mesh.rest[0], 1.0f) << "the rest shape changed";
    EXPECT_EQ(mesh.rest[11], 1.0f) << "the rest shape changed";
    // The scene's first frame: about 0.83, 0.88 and 1.21.
    auto first = factorsAt(2230);
    EXPECT_NEAR(first[0], 0.83, 0.005);
    EXPECT_NEAR(first[1], 0.88, 0.005);
    EXPECT_NEAR(first[2], 1.21, 0.005);
}

TEST(EnvMesh, TextureCoordinatesAreTheNormalsInEyeSpace)
{
    struct Case {
        const char* view;
        void (*set)();
        float uv[4][2];  // per vertex
    };
    const Case cases[] = {
        {"identity", [] {},
         {{0.5f, 0.5f}, {1, 0.5f}, {0.65f, 0.5f}, {0.5f, 1}}},
        // Translation moves no direction.
        {"translated", [] { glTranslatef(5, -7, 100); },
         {{0.5f, 0.5f}, {1, 0.5f}, {0.65f, 0.5f}, {0.5f, 1}}},
        // Turned 90 degrees about z: x goes to y and y to -x.
        {"turned", [] { glRotatef(90, 0, 0, 1); },
         {{0.5f, 0.5f}, {0.5f, 1}, {0.5f, 0.65f}, {0, 0.5f}}},
    };
    for (const Case& c : cases) {
        resetTimeline();
        TinyMesh mesh;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        c.set();
        demoTime.store(2500);
        deformEnvMesh();
        EXPECT_EQ(glRecorderCalls("glGetFloatv").size(), 1u) << "the matrix is read once per call";
        for (int f = 0; f < 2; ++f)
            for (int k = 0; k < 3; ++k) {
                const MeshCorner& corner = mesh.deformedFaces[f].corners[k];
                const float* want = c.uv[corner.vertexIndex];
                EXPECT_NEAR(corner.u, want[0], 1e-6) << c.view << ": face " << f << " corner " << k;
                EXPECT_NEAR(corner.v, want[1], 1e-6) << c.view << ": face " << f << " corner " << k;
            }
        EXPECT_EQ(mesh.restFaces[0].corners[1].u, 0.0f) << "the rest shape's coordinates changed";
    }
}

}  // namespace
