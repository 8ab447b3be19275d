#include "render/quads.h"

#include <GL/gl.h>

// Screen pixels to plane units: 640 pixels span x in [-1, 1], 480 pixels span y in [-1/1.33, 1/1.33].
// The arithmetic is done in double and each corner is rounded to float once, so that every edge lands on
// the same value whatever the caller's rounding.
static constexpr double aspectScale = 1.33;

static QuadSpec sharedSpec;

void loadFrameProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 1500);
    glScalef(1.0f, 1.33f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Pushes the modelview matrix and puts the origin on the near plane, one unit in front of the eye.
static void beginPlane(float x, float y)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(x, y, -1.0f);
}

static void endPlane()
{
    glPopMatrix();
}

void drawQuad(const QuadSpec* quad, uint32_t texture)
{
    double x0 = double(quad->x) * 2 / 640 - 1;
    double y0 = (double(quad->y) * 2 / 480 - 1) / aspectScale;
    float left = float(x0);
    float bottom = float(y0);
    float right = float(x0 + double(quad->width) * 2 / 640);
    float top = float(y0 + double(quad->height) * 2 / 480 / aspectScale);

    beginPlane(0.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1.0f, 1.0f, 1.0f, quad->alpha);
    // Texture row 0 is an Image's top row, so t = 0 goes along the top edge: the picture stands upright.
    glBegin(GL_QUADS);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(right, top, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(left, top, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(left, bottom, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(right, bottom, 0.0f);
    glEnd();
    endPlane();
}

void drawSprite(float x, float y, float alpha, float width, float height, uint32_t texture)
{
    sharedSpec = {x, y, width, height, alpha};
    drawQuad(&sharedSpec, texture);
}

void drawFade(float x, float y, float alpha, int32_t white)
{
    double x0 = double(x) * 2 / 640 - 1;
    double y0 = (double(y) * 2 / 480 - 1) / aspectScale;
    float left = float(x0);
    float bottom = float(y0);
    float right = float(x0 + 2);
    float top = float(y0 + 1.50375939849624);

    beginPlane(0.0f, 0.0f);
    float level = white ? 1.0f : 0.0f;
    glColor4f(level, level, level, alpha);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glVertex3f(right, top, 0.0f);
    glVertex3f(left, top, 0.0f);
    glVertex3f(left, bottom, 0.0f);
    glVertex3f(right, bottom, 0.0f);
    glEnd();
    // Every caller draws textured quads next, so texturing is left on whatever it was before.
    glEnable(GL_TEXTURE_2D);
    endPlane();
}

void drawRotatedSprite(float x, float y, float size, float alpha, float angle, uint32_t texture)
{
    float across = size;
    float up = float(double(size) / aspectScale);

    beginPlane(x, y);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glBegin(GL_QUADS);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(across, up, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-across, up, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-across, -up, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(across, -up, 0.0f);
    glEnd();
    endPlane();
}
