#include "gl_recorder.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

GlRecorder glRecorder;

// Column-major, as OpenGL passes matrices: element (row, col) sits at col * 4 + row, so a
// translation fills indices 12 to 14.
static const GlMatrix identityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Gives the slot in glRecorder.enabled, which therefore needs at least 16 entries. Capabilities
// without their own case share slot 15, so enabling one makes the others read as enabled too; one
// that a test must tell apart needs its own case.
static int capIndex(GLenum cap)
{
    switch (cap) {
    case GL_BLEND: return 0;
    case GL_TEXTURE_2D: return 1;
    case GL_DEPTH_TEST: return 2;
    case GL_CULL_FACE: return 3;
    case GL_LIGHTING: return 4;
    case GL_ALPHA_TEST: return 5;
    case GL_FOG: return 6;
    case GL_STENCIL_TEST: return 7;
    case GL_SCISSOR_TEST: return 8;
    default: return 15;
    }
}

void glRecorderReset()
{
    glRecorder.calls.clear();
    glRecorder.modelview = identityMatrix;
    glRecorder.projection = identityMatrix;
    glRecorder.modelviewStack.clear();
    glRecorder.projectionStack.clear();
    glRecorder.matrixMode = GL_MODELVIEW;
    glRecorder.color = {1, 1, 1, 1};
    glRecorder.boundTexture = 0;
    // Names start at 1 because OpenGL reserves 0 for the default texture.
    glRecorder.nextTextureName = 1;
    std::memset(glRecorder.enabled, 0, sizeof glRecorder.enabled);
    glRecorder.depthMask = true;
    glRecorder.blendSrc = GL_ONE;
    glRecorder.blendDst = GL_ZERO;
    glRecorder.unpackAlignment = 4;
}

bool glRecorderEnabled(unsigned cap)
{
    return glRecorder.enabled[capIndex(cap)];
}

// Returns copies in call order, so the result outlives a reset. The name must match exactly as
// logged: the vertex variants all appear as "glVertex", and glColor3f and glColor4fv appear as
// "glColor".
std::vector<GlCall> glRecorderCalls(const std::string& name)
{
    std::vector<GlCall> found;
    for (const GlCall& call : glRecorder.calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

std::string glRecorderNames()
{
    std::string names;
    for (const GlCall& call : glRecorder.calls)
        names += call.name + "\n";
    return names;
}

// Doubles hold 32-bit integers and enums exactly. A float keeps its own rounding: 0.1f is logged
// as about 0.1000000015, so a test compares it with 0.1f and not with 0.1.
static void record(const char* name, std::initializer_list<double> args = {})
{
    glRecorder.calls.push_back({name, std::vector<double>(args)});
}

// A double is exact up to 2^53, so 48-bit addresses stay distinct in the log and can be compared
// for equality.
static double address(const void* p)
{
    return static_cast<double>(reinterpret_cast<uintptr_t>(p));
}

// FNV-1a over the width x height RGBA bytes an upload passes.
static void hashPixels(const void* pixels, GLsizei width, GLsizei height)
{
    // An upload without pixels, such as one that only reserves storage, leaves the entry's hash as
    // it was created.
    if (!pixels || width <= 0 || height <= 0)
        return;
    uint64_t hash = 14695981039346656037u;
    const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
    // The sizes are widened before multiplying, so a large image does not overflow int. A 2 x 2
    // image covers 16 bytes.
    for (size_t i = 0, n = size_t(width) * size_t(height) * 4; i < n; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211u;
    // The hash goes to the newest entry, so the upload must be recorded first; the other order
    // would mark the preceding call.
    glRecorder.calls.back().pixelsHash = hash;
}

// Returns a reference, so callers assign through it. Only GL_PROJECTION selects the projection;
// any other mode resolves to the modelview.
static GlMatrix& currentMatrix()
{
    return glRecorder.matrixMode == GL_PROJECTION ? glRecorder.projection : glRecorder.modelview;
}

// current = current * m, as the fixed-function pipeline multiplies.
static void multiply(const GlMatrix& m)
{
    // Multiplying on the right makes the latest call act on a vertex first: glTranslatef(1, 0, 0)
    // followed by glScalef(2, 2, 2) takes x = 3 to 2 * 3 + 1 = 7.
    GlMatrix& c = currentMatrix();
    // The product is built apart because c is still being read; writing into it would spoil the
    // later sums.
    GlMatrix r{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += double(c[k * 4 + row]) * double(m[col * 4 + k]);
            r[col * 4 + row] = static_cast<float>(sum);
        }
    c = r;
}

extern "C" {

void glBegin(GLenum mode) { record("glBegin", {double(mode)}); }
void glEnd() { record("glEnd"); }
void glVertex2f(GLfloat x, GLfloat y) { record("glVertex", {x, y, 0}); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { record("glVertex", {x, y, z}); }
void glVertex3fv(const GLfloat* v) { record("glVertex", {v[0], v[1], v[2]}); }
void glTexCoord2f(GLfloat s, GLfloat t) { record("glTexCoord", {s, t}); }
void glTexCoord2fv(const GLfloat* v) { record("glTexCoord", {v[0], v[1]}); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { record("glNormal", {x, y, z}); }

void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    glRecorder.color = {r, g, b, a};
    record("glColor", {r, g, b, a});
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { glColor4f(r, g, b, 1); }
void glColor4fv(const GLfloat* v) { glColor4f(v[0], v[1], v[2], v[3]); }

void glGenTextures(GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i)
        names[i] = glRecorder.nextTextureName++;
    record("glGenTextures", {double(n)});
}
void glDeleteTextures(GLsizei n, const GLuint* names)
{
    // Built by hand because the number of names is known only at run time. Deleting textures 3 and
    // 4 logs {2, 3, 4}.
    GlCall call{"glDeleteTextures", {double(n)}};
    for (GLsizei i = 0; i < n; ++i)
        call.args.push_back(names[i]);
    glRecorder.calls.push_back(call);
}
void glBindTexture(GLenum target, GLuint name)
{
    glRecorder.boundTexture = name;
    record("glBindTexture", {double(target), double(name)});
}
void glTexParameteri(GLenum target, GLenum pname, GLint value)
{
    record("glTexParameteri", {double(target), double(pname), double(value)});
}
void glTexParameterf(GLenum target, GLenum pname, GLfloat value)
{
    record("glTexParameterf", {double(target), double(pname), value});
}
void glPixelStorei(GLenum pname, GLint value)
{
    // Only the unpack alignment can be read back through glGetIntegerv; other settings exist in
    // the log alone.
    if (pname == GL_UNPACK_ALIGNMENT)
        glRecorder.unpackAlignment = value;
    record("glPixelStorei", {double(pname), double(value)});
}
void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                  GLenum type, const void* pixels)
{
    record("glTexImage2D", {double(target), double(level), double(internal), double(w), double(h), double(border),
                            double(format), double(type), address(pixels)});
    hashPixels(pixels, w, h);
}
// The stand-in keeps no texture images: every level reads back as 0 x 0.
void glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* value)
{
    *value = 0;
    record("glGetTexLevelParameteriv", {double(target), double(level), double(pname)});
}
// Leaves the caller's buffer untouched, in keeping with the 0 x 0 size reported for each level.
void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* pixels)
{
    record("glGetTexImage", {double(target), double(level), double(format), double(type), address(pixels)});
}
GLint gluBuild2DMipmaps(GLenum target, GLint components, GLint w, GLint h, GLenum format, GLenum type,
                        const void* pixels)
{
    record("gluBuild2DMipmaps",
           {double(target), double(components), double(w), double(h), double(format), double(type), address(pixels)});
    hashPixels(pixels, w, h);
    // Zero is GLU's success value, so callers that check the result carry on.
    return 0;
}

void glMatrixMode(GLenum mode)
{
    glRecorder.matrixMode = mode;
    record("glMatrixMode", {double(mode)});
}
void glPushMatrix()
{
    (glRecorder.matrixMode == GL_PROJECTION ? glRecorder.projectionStack : glRecorder.modelviewStack)
        .push_back(currentMatrix());
    record("glPushMatrix");
}
void glPopMatrix()
{
    auto& stack = glRecorder.matrixMode == GL_PROJECTION ? glRecorder.projectionStack : glRecorder.modelviewStack;
    // A pop without a matching push leaves the current matrix alone but is still logged, so an
    // imbalance shows in the log.
    if (!stack.empty()) {
        currentMatrix() = stack.back();
        stack.pop_back();
    }
    record("glPopMatrix");
}
void glLoadIdentity()
{
    currentMatrix() = identityMatrix;
    record("glLoadIdentity");
}
void glLoadMatrixf(const GLfloat* m)
{
    // The 16 values are not logged; a test checks them in glRecorder or through glGetFloatv.
    std::memcpy(currentMatrix().data(), m, sizeof(GlMatrix));
    record("glLoadMatrixf");
}
void glMultMatrixf(const GLfloat* m)
{
    GlMatrix matrix;
    std::memcpy(matrix.data(), m, sizeof matrix);
    multiply(matrix);
    record("glMultMatrixf");
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    multiply({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
    record("glTranslatef", {x, y, z});
}
void glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    multiply({x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1});
    record("glScalef", {x, y, z});
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    // The axis is scaled to unit length, so (0, 0, 2) turns like (0, 0, 1). A zero axis would
    // divide by zero, so it changes no matrix and is only logged.
    if (length > 0) {
        double a = angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
        double ux = x / length, uy = y / length, uz = z / length;
        // Each group of four is a column. For 90 degrees about z, c = 0 and s = 1, so the first
        // column is (0, 1, 0) and the x axis turns onto y.
        multiply({float(ux * ux * (1 - c) + c), float(uy * ux * (1 - c) + uz * s), float(ux * uz * (1 - c) - uy * s), 0,
                  float(ux * uy * (1 - c) - uz * s), float(uy * uy * (1 - c) + c), float(uy * uz * (1 - c) + ux * s), 0,
                  float(ux * uz * (1 - c) + uy * s), float(uy * uz * (1 - c) - ux * s), float(uz * uz * (1 - c) + c), 0,
                  0, 0, 0, 1});
    }
    record("glRotatef", {angle, x, y, z});
}
void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    // The -1 puts -z into w for the perspective divide. With n = 1 and f = 3 the depth terms are
    // -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1. Opposite planes must
    // differ, or the divisions break down.
    multiply({float(2 * n / (r - l)), 0, 0, 0, 0, float(2 * n / (t - b)), 0, 0, float((r + l) / (r - l)),
              float((t + b) / (t - b)), float(-(f + n) / (f - n)), -1, 0, 0, float(-2 * f * n / (f - n)), 0});
    record("glFrustum", {l, r, b, t, n, f});
}
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    // Maps each range onto -1 to 1. With l = 0, r = 640, b = 480, t = 0, the point (0, 0) goes to
    // (-1, 1), the upper left corner.
    multiply({float(2 / (r - l)), 0, 0, 0, 0, float(2 / (t - b)), 0, 0, 0, 0, float(-2 / (f - n)), 0,
              float(-(r + l) / (r - l)), float(-(t + b) / (t - b)), float(-(f + n) / (f - n)), 1});
    record("glOrtho", {l, r, b, t, n, f});
}
void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux,
               GLdouble uy, GLdouble uz)
{
    // The view direction. The eye must differ from the centre, and the up vector must not be
    // parallel to this direction, or a zero length below turns the matrix into NaN.
    double f[3] = {cx - ex, cy - ey, cz - ez};
    double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f)
        v /= fl;
    double s[3] = {f[1] * uz - f[2] * uy, f[2] * ux - f[0] * uz, f[0] * uy - f[1] * ux};
    // The up vector need not be perpendicular to the view, so the side vector can come out shorter
    // than 1 and is normalised.
    double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& v : s)
        v /= sl;
    // The cross product of two perpendicular unit vectors already has length 1, so this one needs
    // no scaling.
    double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    // The three vectors form the rows of the rotation, hence one component of each per column.
    multiply({float(s[0]), float(u[0]), float(-f[0]), 0, float(s[1]), float(u[1]), float(-f[1]), 0, float(s[2]),
              float(u[2]), float(-f[2]), 0, 0, 0, 0, 1});
    // Multiplied second so that vertices are moved relative to the eye before they are turned.
    // With the eye at (0, 0, 5) looking at the origin, the origin lands at z = -5.
    multiply({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(-ex), float(-ey), float(-ez), 1});
    record("gluLookAt", {ex, ey, ez, cx, cy, cz, ux, uy, uz});
}

void glEnable(GLenum cap)
{
    glRecorder.enabled[capIndex(cap)] = true;
    record("glEnable", {double(cap)});
}
void glDisable(GLenum cap)
{
    glRecorder.enabled[capIndex(cap)] = false;
    record("glDisable", {double(cap)});
}
GLboolean glIsEnabled(GLenum cap) { return glRecorder.enabled[capIndex(cap)]; }
void glBlendFunc(GLenum src, GLenum dst)
{
    glRecorder.blendSrc = src;
    glRecorder.blendDst = dst;
    record("glBlendFunc", {double(src), double(dst)});
}
void glDepthMask(GLboolean flag)
{
    glRecorder.depthMask = flag;
    record("glDepthMask", {double(flag)});
}
void glDepthFunc(GLenum func) { record("glDepthFunc", {double(func)}); }
void glCullFace(GLenum mode) { record("glCullFace", {double(mode)}); }
void glFrontFace(GLenum mode) { record("glFrontFace", {double(mode)}); }
void glShadeModel(GLenum mode) { record("glShadeModel", {double(mode)}); }
void glHint(GLenum target, GLenum mode) { record("glHint", {double(target), double(mode)}); }
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { record("glClearColor", {r, g, b, a}); }
void glClear(GLbitfield mask) { record("glClear", {double(mask)}); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) { record("glViewport", {double(x), double(y), double(w), double(h)}); }
void glScissor(GLint x, GLint y, GLsizei w, GLsizei h) { record("glScissor", {double(x), double(y), double(w), double(h)}); }
void glFlush() { record("glFlush"); }
void glFinish() { record("glFinish"); }
GLenum glGetError() { return GL_NO_ERROR; }
const GLubyte* glGetString(GLenum name)
{
    return reinterpret_cast<const GLubyte*>(name == GL_VERSION ? "2.1 gl recorder" : "gl recorder");
}
void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei w,
                         GLsizei h)
{
    record("glCopyTexSubImage2D", {double(target), double(level), double(xoffset), double(yoffset), double(x),
                                   double(y), double(w), double(h)});
}
void glPushAttrib(GLbitfield mask) { record("glPushAttrib", {double(mask)}); }
void glPopAttrib() { record("glPopAttrib"); }
void glTexEnvi(GLenum target, GLenum pname, GLint value)
{
    record("glTexEnvi", {double(target), double(pname), double(value)});
}
void glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels)
{
    record("glReadPixels", {double(x), double(y), double(w), double(h), double(format), double(type), address(pixels)});
}

// The caller provides 16 floats for a matrix and 4 for the colour. For other names the output is
// left unwritten.
void glGetFloatv(GLenum pname, GLfloat* out)
{
    if (pname == GL_MODELVIEW_MATRIX)
        std::memcpy(out, glRecorder.modelview.data(), sizeof(GlMatrix));
    else if (pname == GL_PROJECTION_MATRIX)
        std::memcpy(out, glRecorder.projection.data(), sizeof(GlMatrix));
    else if (pname == GL_CURRENT_COLOR)
        std::memcpy(out, glRecorder.color.data(), 4 * sizeof(float));
    record("glGetFloatv", {double(pname)});
}
void glGetIntegerv(GLenum pname, GLint* out)
{
    switch (pname) {
    case GL_MATRIX_MODE: *out = GLint(glRecorder.matrixMode); break;
    case GL_TEXTURE_BINDING_2D: *out = GLint(glRecorder.boundTexture); break;
    case GL_UNPACK_ALIGNMENT: *out = glRecorder.unpackAlignment; break;
    case GL_BLEND_SRC: *out = GLint(glRecorder.blendSrc); break;
    case GL_BLEND_DST: *out = GLint(glRecorder.blendDst); break;
    // Fixed, whatever glViewport was given; that call is only logged. Here out needs room for four
    // values, in the other cases for one.
    case GL_VIEWPORT: out[0] = 0; out[1] = 0; out[2] = 640; out[3] = 480; break;
    default: *out = 0; break;
    }
    record("glGetIntegerv", {double(pname)});
}

// Quadrics: a recorded handle that the code passes back.
static int quadricObject;
// Each call returns the same non-null address, so two quadrics look alike in the log. The handle
// is never dereferenced, and being static it needs no freeing.
GLUquadric* gluNewQuadric()
{
    record("gluNewQuadric");
    return reinterpret_cast<GLUquadric*>(&quadricObject);
}
void gluDeleteQuadric(GLUquadric* q) { record("gluDeleteQuadric", {address(q)}); }
void gluQuadricTexture(GLUquadric* q, GLboolean on) { record("gluQuadricTexture", {address(q), double(on)}); }
void gluQuadricOrientation(GLUquadric* q, GLenum o) { record("gluQuadricOrientation", {address(q), double(o)}); }
void gluQuadricNormals(GLUquadric* q, GLenum n) { record("gluQuadricNormals", {address(q), double(n)}); }
void gluQuadricDrawStyle(GLUquadric* q, GLenum s) { record("gluQuadricDrawStyle", {address(q), double(s)}); }
void gluSphere(GLUquadric* q, GLdouble radius, GLint slices, GLint stacks)
{
    record("gluSphere", {address(q), radius, double(slices), double(stacks)});
}
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble n, GLdouble f)
{
    // Dividing by 360 halves the angle while converting it to radians. For 90 degrees and n = 1, t
    // is 1; an aspect of 4/3 then gives scales of 0.75 in x and 1 in y.
    double t = n * std::tan(fovy * M_PI / 360), r = t * aspect;
    multiply({float(n / r), 0, 0, 0, 0, float(n / t), 0, 0, 0, 0, float(-(f + n) / (f - n)), -1, 0, 0,
              float(-2 * f * n / (f - n)), 0});
    record("gluPerspective", {fovy, aspect, n, f});
}

}  // extern "C"

namespace {
// Every test program starts from a clean recorder.
struct ResetAtStart {
    // Relies on standing below glRecorder and identityMatrix, since objects in one source file are
    // initialised in order. It does not run between tests, so a test that needs an empty log calls
    // glRecorderReset itself.
    ResetAtStart() { glRecorderReset(); }
} resetAtStart;
}  // namespace
