// The three scenes of part one: a camera circling the origin, a backdrop of spheres seen from inside, the
// scene's meshes, the floating word and the fades that open and close the scene.
#include "assets/image.h"
#include "assets/mesh.h"
#include "clock/clock.h"
#include "clock/timeline_numbers.h"
#include "demo/timeline.h"
#include "render/quads.h"

#include <GL/gl.h>

#include <cmath>

static float now()
{
    return demoTime.load(std::memory_order_relaxed);
}

static void lookFrom(double x, double y, double z)
{
    gluLookAt(x, y, z, 0, 0, 15, 0, 1, 0);
}

// Three spheres spinning about the world's z, y and x axes. The 90-degree turns between them stay on the
// outer level, so each sphere's own spin is about a different world axis. binds, when given, is the
// texture bound before each sphere.
static void drawSphereBackdrop(float time, const uint32_t* binds)
{
    struct Sphere {
        float spin;
        double radius;
    };
    static const Sphere spheres[3] = {{0.25f, 260}, {-0.141f, 280}, {0.136f, 300}};
    static const float turns[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

    glPushMatrix();
    for (int i = 0; i < 3; ++i) {
        if (binds)
            glBindTexture(GL_TEXTURE_2D, binds[i]);
        if (i > 0)
            glRotatef(90, turns[i][0], turns[i][1], turns[i][2]);
        glPushMatrix();
        glRotatef(spheres[i].spin * time, 0, 0, 1);
        gluSphere(sphereQuadric, spheres[i].radius, 20, 20);
        glPopMatrix();
    }
    glPopMatrix();
}

// A scene's two fades, drawn with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA): the early one while the scene opens,
// the late one while it closes. Alphas outside [0, 1] are left for GL to clamp.
struct SceneFade {
    bool active;
    int32_t white;
    float alpha;
};

static void drawSceneFades(const SceneFade& early, const SceneFade& late)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const SceneFade* fade : {&early, &late})
        if (fade->active)
            drawFade(0, 0, fade->alpha, fade->white);
}

void drawShipScene()
{
    // No glEnable(GL_BLEND) here: the spheres blend with what every scene leaves enabled at its end. On the
    // very first frame blending is still off, hidden by that frame's almost opaque black fade.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    double t = now() / 350.0;
    lookFrom(150 * std::sin(t + 2), -80 * std::sin(t + 1), 250 * std::cos(t + 2));

    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, textureSlots[envTexture]);
    glColor4f(1, 1, 1, 0.8f);
    gluQuadricOrientation(sphereQuadric, GLU_INSIDE);
    drawSphereBackdrop(now(), nullptr);

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, textureSlots[shipTexture]);
    glRotatef(90, 1, 0, 0);
    glTranslatef(0, 100, 0);
    glColor4f(0.33f, 0.43f, 0.55f, 0.8f);
    drawMesh(shipMesh);

    drawFloatingWord();

    float time = now();
    float s = time - 840;
    drawSceneFades({time < 100, 0, 1 - 0.01f * time},
                   {time > 840, 1, float(0.023 * s + 0.05 * std::sin(2.0 * s))});
}

void drawCityScene()
{
    double t = now() / 350.0;
    lookFrom(150 * std::sin(t - 2), 80 * std::sin(t - 1), -200 * std::cos(t - 2));

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 0.8f);
    gluQuadricOrientation(sphereQuadric, GLU_INSIDE);
    const uint32_t binds[3] = {textureSlots[env1Texture], textureSlots[env2Texture], textureSlots[envTexture]};
    drawSphereBackdrop(now(), binds);

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, textureSlots[cityTexture]);
    glRotatef(40, 1, 0, 0);
    glRotatef(-30, 0, 1, 0);
    glRotatef(0.056f * now(), 1, 0, 0);
    glTranslatef(0, 100, -10);
    glColor4f(0.4f, 0.43f, 0.55f, 0.8f);
    drawMesh(cityMesh);

    drawFloatingWord();

    float time = now();
    drawSceneFades({time < 1000, 1, 1 - 0.01f * (time - citySceneStart)}, {time > 2225, 1, 0.3f * (time - 2225)});
}

void drawMorphScene()
{
    glDisable(GL_BLEND);  // this scene's backdrop is opaque
    double t = now() / 350.0;
    lookFrom(200 * std::sin(t + 2), 150 - 80 * std::sin(t + 1), 260 * std::cos(t + 2));

    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, textureSlots[env3Texture]);
    glColor4f(1, 1, 1, 0.8f);
    gluQuadricOrientation(sphereQuadric, GLU_INSIDE);
    glPushMatrix();
    glRotatef(0.08f * now(), 0, 1, 0);
    gluSphere(sphereQuadric, 360, 20, 20);
    glPopMatrix();

    // Both meshes stand at the origin in the camera's frame and carry the sphere's colour.
    glEnable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, textureSlots[env5Texture]);
    drawMesh(dddMesh);
    glBindTexture(GL_TEXTURE_2D, textureSlots[shipTexture]);
    drawMesh(envMeshDeformed);
    // With only the camera on the modelview matrix; the result is drawn next frame.
    deformEnvMesh();

    drawFloatingWord();

    float time = now();
    drawSceneFades({time < 2250, 1, 1 - 0.1f * (time - morphSceneStart)}, {time > 2900, 0, 0.005f * (time - 2900)});
}
