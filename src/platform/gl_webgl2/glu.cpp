// The GLU calls the frame code makes, as GLU defines them: the viewing matrices, filled spheres and the
// mipmaps of a picture of any size.
#include "platform/gl_webgl2/layer_state.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdlib>

extern "C" {

void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux,
               GLdouble uy, GLdouble uz)
{
    double f[3] = {cx - ex, cy - ey, cz - ez};
    double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (fl == 0)
        return;
    for (double& v : f)
        v /= fl;
    double s[3] = {f[1] * uz - f[2] * uy, f[2] * ux - f[0] * uz, f[0] * uy - f[1] * ux};
    double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    if (sl == 0)
        return;  // the up vector along the line of sight gives no orientation
    for (double& v : s)
        v /= sl;
    double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    multiplyCurrent({float(s[0]), float(u[0]), float(-f[0]), 0, float(s[1]), float(u[1]), float(-f[1]), 0,
                     float(s[2]), float(u[2]), float(-f[2]), 0, 0, 0, 0, 1});
    multiplyCurrent({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(-ex), float(-ey), float(-ez), 1});
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble n, GLdouble f)
{
    double radians = fovy * M_PI / 360, sine = std::sin(radians);
    if (f == n || sine == 0 || aspect == 0)
        return;
    double cotangent = std::cos(radians) / sine;
    multiplyCurrent({float(cotangent / aspect), 0, 0, 0, 0, float(cotangent), 0, 0, 0, 0, float(-(f + n) / (f - n)),
                     -1, 0, 0, float(-2 * f * n / (f - n)), 0});
}

}  // extern "C"

// Quadrics: the settings GLU keeps per object.
struct GLUquadric {
    GLenum normals = GLU_SMOOTH;
    GLenum orientation = GLU_OUTSIDE;
    GLenum drawStyle = GLU_FILL;
    bool texture = false;
};

std::vector<SphereStrip> sphereStrips(double radius, int32_t slices, int32_t stacks, bool inside, bool textured)
{
    std::vector<SphereStrip> strips;
    if (slices < 2 || stacks < 1 || radius < 0)
        return strips;
    // Around the z axis: slice i at angle 2 pi i / slices from +y towards +x; stack j at pi j / stacks down
    // from +z. The first slice is repeated at the end so that each strip closes.
    std::vector<float> sinSlice(size_t(slices) + 1), cosSlice(size_t(slices) + 1);
    for (int32_t i = 0; i < slices; ++i) {
        double angle = 2 * M_PI * i / slices;
        sinSlice[size_t(i)] = float(std::sin(angle));
        cosSlice[size_t(i)] = float(std::cos(angle));
    }
    sinSlice[size_t(slices)] = sinSlice[0];
    cosSlice[size_t(slices)] = cosSlice[0];
    std::vector<float> ringRadius(size_t(stacks) + 1), ringZ(size_t(stacks) + 1), normalSin(size_t(stacks) + 1),
        normalCos(size_t(stacks) + 1);
    float sign = inside ? -1.0f : 1.0f;
    for (int32_t j = 0; j <= stacks; ++j) {
        double angle = M_PI * j / stacks;
        ringRadius[size_t(j)] = float(radius * std::sin(angle));
        ringZ[size_t(j)] = float(radius * std::cos(angle));
        normalSin[size_t(j)] = sign * float(std::sin(angle));
        normalCos[size_t(j)] = sign * float(std::cos(angle));
    }
    // Each end comes to a point.
    ringRadius[0] = ringRadius[size_t(stacks)] = 0;

    auto vertex = [&](int32_t i, int32_t j, float s, float t) {
        SphereVertex v{};
        v.position[0] = ringRadius[size_t(j)] * sinSlice[size_t(i)];
        v.position[1] = ringRadius[size_t(j)] * cosSlice[size_t(i)];
        v.position[2] = ringZ[size_t(j)];
        v.normal[0] = sinSlice[size_t(i)] * normalSin[size_t(j)];
        v.normal[1] = cosSlice[size_t(i)] * normalSin[size_t(j)];
        v.normal[2] = normalCos[size_t(j)];
        v.texture[0] = s;
        v.texture[1] = t;
        return v;
    };
    int32_t first = 0, last = stacks;
    // Without texture coordinates the ends are fans around the poles; with them every stack is a strip,
    // since the pole needs another texture coordinate beside each slice.
    if (!textured && stacks > 1) {
        first = 1;
        last = stacks - 1;
        SphereStrip top{GL_TRIANGLE_FAN, {}};
        SphereVertex pole{{0, 0, float(radius)}, {0, 0, sign}, {0, 0}};
        top.vertices.push_back(pole);
        for (int32_t k = 0; k <= slices; ++k)
            top.vertices.push_back(vertex(inside ? k : slices - k, 1, 0, 0));
        strips.push_back(top);
        SphereStrip bottom{GL_TRIANGLE_FAN, {}};
        pole = {{0, 0, float(-radius)}, {0, 0, -sign}, {0, 0}};
        bottom.vertices.push_back(pole);
        for (int32_t k = 0; k <= slices; ++k)
            bottom.vertices.push_back(vertex(inside ? slices - k : k, stacks - 1, 0, 0));
        strips.push_back(bottom);
    }
    for (int32_t j = first; j < last; ++j) {
        SphereStrip strip{GL_QUAD_STRIP, {}};
        // Outside, each pair runs from the lower ring to the upper one; inside the other way round, which
        // turns every quad's winding.
        int32_t a = inside ? j : j + 1, b = inside ? j + 1 : j;
        for (int32_t i = 0; i <= slices; ++i) {
            float s = 1 - float(i) / float(slices);
            strip.vertices.push_back(vertex(i, a, s, 1 - float(a) / float(stacks)));
            strip.vertices.push_back(vertex(i, b, s, 1 - float(b) / float(stacks)));
        }
        strips.push_back(strip);
    }
    return strips;
}

// GLU's nearest power: the highest bit, or the one above where the next bit is set too (3 -> 4, 6 -> 8,
// 5 -> 4).
int32_t gluPowerOfTwo(int32_t size, int32_t largest)
{
    if (size <= 0)
        return 0;
    int32_t power = 1;
    for (uint32_t value = uint32_t(size); value > 1; value >>= 1) {
        if (value == 3) {
            power *= 4;
            break;
        }
        power *= 2;
    }
    while (power > largest && power > 1)
        power /= 2;
    return power;
}

void scalePicture(const uint8_t* in, int32_t inWidth, int32_t inHeight, uint8_t* out, int32_t outWidth,
                  int32_t outHeight)
{
    double stepX = double(inWidth) / outWidth, stepY = double(inHeight) / outHeight;
    for (int32_t oy = 0; oy < outHeight; ++oy) {
        double top = oy * stepY, bottom = (oy + 1) * stepY;
        for (int32_t ox = 0; ox < outWidth; ++ox) {
            double left = ox * stepX, right = (ox + 1) * stepX;
            double totals[4] = {0, 0, 0, 0}, area = 0;
            for (int32_t y = int32_t(top); y < inHeight && y < bottom; ++y) {
                double cover = std::fmin(bottom, y + 1.0) - std::fmax(top, double(y));
                for (int32_t x = int32_t(left); x < inWidth && x < right; ++x) {
                    double weight = cover * (std::fmin(right, x + 1.0) - std::fmax(left, double(x)));
                    const uint8_t* p = in + (size_t(y) * size_t(inWidth) + size_t(x)) * 4;
                    for (int k = 0; k < 4; ++k)
                        totals[k] += p[k] * weight;
                    area += weight;
                }
            }
            uint8_t* q = out + (size_t(oy) * size_t(outWidth) + size_t(ox)) * 4;
            for (int k = 0; k < 4; ++k)
                q[k] = uint8_t(std::lround(area > 0 ? totals[k] / area : 0));
        }
    }
}

void halvePicture(const uint8_t* in, int32_t inWidth, int32_t inHeight, uint8_t* out)
{
    int32_t outWidth = inWidth > 1 ? inWidth / 2 : 1, outHeight = inHeight > 1 ? inHeight / 2 : 1;
    int32_t dx = inWidth > 1 ? 1 : 0, dy = inHeight > 1 ? 1 : 0;
    for (int32_t y = 0; y < outHeight; ++y)
        for (int32_t x = 0; x < outWidth; ++x) {
            const uint8_t* a = in + (size_t(y * (dy + 1)) * size_t(inWidth) + size_t(x * (dx + 1))) * 4;
            const uint8_t* b = a + size_t(dx) * 4;
            const uint8_t* c = a + size_t(dy) * size_t(inWidth) * 4;
            const uint8_t* d = c + size_t(dx) * 4;
            uint8_t* q = out + (size_t(y) * size_t(outWidth) + size_t(x)) * 4;
            for (int k = 0; k < 4; ++k)
                q[k] = dx && dy ? uint8_t((a[k] + b[k] + c[k] + d[k] + 2) / 4) : uint8_t((a[k] + (dx ? b[k] : c[k]) + 1) / 2);
        }
}

extern "C" {

GLUquadric* gluNewQuadric() { return new GLUquadric; }
void gluDeleteQuadric(GLUquadric* q) { delete q; }
void gluQuadricTexture(GLUquadric* q, GLboolean on) { q->texture = on; }
void gluQuadricOrientation(GLUquadric* q, GLenum o) { q->orientation = o; }
void gluQuadricNormals(GLUquadric* q, GLenum n) { q->normals = n; }
void gluQuadricDrawStyle(GLUquadric* q, GLenum s) { q->drawStyle = s; }

// Drawn through the layer's own immediate mode, every strip's triangles in one draw, in the order GLU
// draws them; no lighting uses the normals, which are set all the same.
void gluSphere(GLUquadric* q, GLdouble radius, GLint slices, GLint stacks)
{
    bool points = q->drawStyle == GLU_POINT;
    glBegin(points ? GL_POINTS : GL_TRIANGLES);
    for (const SphereStrip& strip :
         sphereStrips(radius, slices, stacks, q->orientation == GLU_INSIDE, q->texture)) {
        PrimitiveDraw draw = primitiveDraw(points ? unsigned(GL_POINTS) : strip.glMode, uint32_t(strip.vertices.size()));
        for (uint32_t index : draw.order) {
            const SphereVertex& v = strip.vertices[index];
            glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
            if (q->texture)
                glTexCoord2f(v.texture[0], v.texture[1]);
            glVertex3f(v.position[0], v.position[1], v.position[2]);
        }
    }
    glEnd();
}

GLint gluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format, GLenum type,
                        const void* pixels)
{
    if (width < 1 || height < 1)
        return GLU_INVALID_VALUE;
    if (format != GL_RGBA || type != GL_UNSIGNED_BYTE)
        return GLU_INVALID_ENUM;  // the layer builds RGBA bytes only, the one kind the pictures are
    GLint largest = 0;
    gles.GetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    int32_t w = gluPowerOfTwo(width, largest), h = gluPowerOfTwo(height, largest);
    // The caller's rows are as glPixelStorei's unpacking alignment says; the pictures are packed (an
    // alignment of 1, or rows of whole words), and the levels built here are too.
    GLint alignment = 4;
    gles.GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    gles.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> level(size_t(w) * size_t(h) * 4), next;
    if (w == width && h == height)
        level.assign(static_cast<const uint8_t*>(pixels), static_cast<const uint8_t*>(pixels) + level.size());
    else
        scalePicture(static_cast<const uint8_t*>(pixels), width, height, level.data(), w, h);
    for (GLint index = 0;; ++index) {
        glTexImage2D(target, index, components, w, h, 0, format, type, level.data());
        if (w == 1 && h == 1)
            break;
        next.resize(size_t(w > 1 ? w / 2 : 1) * size_t(h > 1 ? h / 2 : 1) * 4);
        halvePicture(level.data(), w, h, next.data());
        level.swap(next);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    gles.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return 0;
}

}  // extern "C"
