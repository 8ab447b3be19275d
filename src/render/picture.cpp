#include "render/picture.h"

#include <GL/gl.h>

#include <cstdlib>
#include <vector>

static int32_t drawableWidth = 640, drawableHeight = 480;
static PictureRect current = {0, 0, 640, 480};

PictureRect pictureRect(int32_t width, int32_t height)
{
    PictureRect rect{0, 0, width, height};
    // Rounded to the nearest pixel: when the height limits, 4h/3 can only round up to a width that still
    // fits, since the drawable's width is a whole number at least 4h/3; likewise for the width.
    if (int64_t(width) * 3 >= int64_t(height) * 4)
        rect.width = int32_t((int64_t(height) * 8 + 3) / 6);
    else
        rect.height = int32_t((int64_t(width) * 6 + 3) / 8);
    rect.x = (width - rect.width) / 2;
    rect.y = (height - rect.height) / 2;
    return rect;
}

static int64_t floorDivide(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// One axis: the point p covers window units [p, p + 1), which are drawable/window pixels each; its centre
// lies at (p + 1/2) * drawable / window drawable pixels, and picture pixel k covers
// [offset + k * size / pictureSize, offset + (k + 1) * size / pictureSize) of them. Exact in integers, so a
// picture pixel's first and last window point are the same at every call.
static int32_t toPicture(int32_t p, int32_t window, int32_t drawable, int32_t offset, int32_t size,
                         int32_t pictureSize)
{
    if (window <= 0 || size <= 0)
        return p;
    int64_t numerator = ((2 * int64_t(p) + 1) * drawable - 2 * int64_t(offset) * window) * pictureSize;
    int64_t picture = floorDivide(numerator, 2 * int64_t(window) * size);
    // Far off the window (a drag outside it) the value only has to stay outside the picture.
    return int32_t(picture < -30000 ? -30000 : picture > 30000 ? 30000 : picture);
}

void windowToPicture(const WindowGeometry& geometry, int32_t& x, int32_t& y)
{
    PictureRect rect = pictureRect(geometry.drawableWidth, geometry.drawableHeight);
    x = toPicture(x, geometry.windowWidth, geometry.drawableWidth, rect.x, rect.width, 640);
    y = toPicture(y, geometry.windowHeight, geometry.drawableHeight, rect.y, rect.height, 480);
}

void setPictureDrawable(int32_t width, int32_t height)
{
    drawableWidth = width;
    drawableHeight = height;
    current = pictureRect(width, height);
    setPictureViewport();
    glScissor(current.x, drawableHeight - current.y - current.height, current.width, current.height);
    glEnable(GL_SCISSOR_TEST);
}

// GL counts rows from the bottom.
void setPictureViewport()
{
    glViewport(current.x, drawableHeight - current.y - current.height, current.width, current.height);
}

void clearPictureBars()
{
    if (current.width == drawableWidth && current.height == drawableHeight)
        return;
    // Every frame sets its own clear colour before it clears, so this one may leave black behind.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
}

static uint32_t keptTexture = 0;
static int32_t keptWidth = 0, keptHeight = 0;  // the picture's size when it was last kept
static int keptSupported = -1;                 // textures of any size (GL 2.0); -1 until asked
// The picture as read back, until a redraw needs it in the texture. Read back in the window's own pixel
// order the copy is a plain one; copied into a texture straight from the framebuffer, the driver compiles
// a shader for it first, which cost the start-up tens of milliseconds for its loading picture.
static std::vector<uint8_t> keptPixels;

void keepShownPicture()
{
    if (keptSupported < 0) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        keptSupported = version && std::atoi(version) >= 2;
    }
    if (!keptSupported)
        return;
    keptWidth = current.width;
    keptHeight = current.height;
    keptPixels.resize(size_t(keptWidth) * size_t(keptHeight) * 4);
    // Rows of four-byte pixels meet any alignment.
    glReadPixels(current.x, drawableHeight - current.y - current.height, keptWidth, keptHeight, GL_BGRA,
                 GL_UNSIGNED_BYTE, keptPixels.data());
}

// Called with every texture state pushed.
static void uploadKeptPicture()
{
    if (keptPixels.empty())
        return;
    if (!keptTexture)
        glGenTextures(1, &keptTexture);
    glBindTexture(GL_TEXTURE_2D, keptTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, keptWidth, keptHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, keptPixels.data());
    keptPixels = {};
}

bool drawKeptPicture()
{
    if (keptWidth == 0)
        return false;
    // The frames rely on state that the frame before left behind, so all of it is put back afterwards.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (GLenum stack : {GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(stack);
        glPushMatrix();
        glLoadIdentity();
    }
    for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE})
        glDisable(cap);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    setPictureViewport();
    uploadKeptPicture();
    glBindTexture(GL_TEXTURE_2D, keptTexture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    for (GLenum stack : {GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(stack);
        glPopMatrix();
    }
    glPopAttrib();
    return true;
}
