// Switches, blending, depth, the framebuffer and the queries. What OpenGL ES has, it keeps; the switches it
// lacks are the layer's own.
#include "platform/gl_webgl2/layer_state.h"

#include <GL/glext.h>

#include <cstring>

// The layer's own switch for cap, or null where ES keeps it.
static bool* layerSwitch(GLenum cap)
{
    switch (cap) {
    case GL_TEXTURE_2D: return &layer.texturing;
    case GL_LIGHTING: return &layer.lighting;
    case GL_FOG: return &layer.fog;
    case GL_ALPHA_TEST: return &layer.alphaTest;
    default: return nullptr;
    }
}

static bool esSwitch(GLenum cap)
{
    switch (cap) {
    case GL_BLEND:
    case GL_CULL_FACE:
    case GL_DEPTH_TEST:
    case GL_DITHER:
    case GL_POLYGON_OFFSET_FILL:
    case GL_SCISSOR_TEST:
    case GL_STENCIL_TEST:
        return true;
    default:
        return false;
    }
}

static void setSwitch(GLenum cap, bool on)
{
    if (bool* own = layerSwitch(cap))
        *own = on;
    else if (esSwitch(cap))
        on ? gles.Enable(cap) : gles.Disable(cap);
    else
        layerError(GL_INVALID_ENUM);
}

extern "C" {

void glEnable(GLenum cap) { setSwitch(cap, true); }
void glDisable(GLenum cap) { setSwitch(cap, false); }

GLboolean glIsEnabled(GLenum cap)
{
    if (bool* own = layerSwitch(cap))
        return *own;
    if (esSwitch(cap))
        return gles.IsEnabled(cap);
    layerError(GL_INVALID_ENUM);
    return GL_FALSE;
}

void glBlendFunc(GLenum src, GLenum dst) { gles.BlendFunc(src, dst); }
void glDepthMask(GLboolean flag) { gles.DepthMask(flag); }
void glDepthFunc(GLenum func) { gles.DepthFunc(func); }
void glCullFace(GLenum mode) { gles.CullFace(mode); }
void glFrontFace(GLenum mode) { gles.FrontFace(mode); }
// Colours are the same at every vertex of each draw the scenes make, so smooth and flat shading agree.
void glShadeModel(GLenum) {}
// GL 1.1's hints (perspective correction, fog, smoothing) have no ES counterpart; a hint may be ignored.
void glHint(GLenum, GLenum) {}
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { gles.ClearColor(r, g, b, a); }
void glClear(GLbitfield mask) { gles.Clear(mask); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) { gles.Viewport(x, y, w, h); }
void glScissor(GLint x, GLint y, GLsizei w, GLsizei h) { gles.Scissor(x, y, w, h); }
void glFlush() { gles.Flush(); }
void glFinish() { gles.Finish(); }
void glPixelStorei(GLenum pname, GLint value) { gles.PixelStorei(pname, value); }
void glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels)
{
    gles.ReadPixels(x, y, w, h, format, type, pixels);
}

GLenum glGetError()
{
    GLenum own = layer.error;
    layer.error = GL_NO_ERROR;
    GLenum es = gles.GetError();
    return own != GL_NO_ERROR ? own : es;
}

const GLubyte* glGetString(GLenum name) { return gles.GetString(name); }

void glGetFloatv(GLenum pname, GLfloat* out)
{
    switch (pname) {
    case GL_MODELVIEW_MATRIX: std::memcpy(out, layer.modelview.data(), sizeof(Matrix4)); break;
    case GL_PROJECTION_MATRIX: std::memcpy(out, layer.projection.data(), sizeof(Matrix4)); break;
    case GL_CURRENT_COLOR: std::memcpy(out, layer.color, sizeof layer.color); break;
    case GL_CURRENT_TEXTURE_COORDS: out[0] = layer.texture[0]; out[1] = layer.texture[1]; out[2] = 0; out[3] = 1; break;
    case GL_CURRENT_NORMAL: std::memcpy(out, layer.normal, sizeof layer.normal); break;
    default: gles.GetFloatv(pname, out); break;
    }
}

void glGetIntegerv(GLenum pname, GLint* out)
{
    switch (pname) {
    case GL_MATRIX_MODE: *out = GLint(layer.matrixMode); break;
    case GL_TEXTURE_BINDING_2D: *out = GLint(layer.boundTexture); break;
    case GL_MODELVIEW_STACK_DEPTH: *out = GLint(layer.modelviewStack.size() + 1); break;
    case GL_PROJECTION_STACK_DEPTH: *out = GLint(layer.projectionStack.size() + 1); break;
    // GL 1.1's single blend factors are ES's colour ones.
    case GL_BLEND_SRC: gles.GetIntegerv(GL_BLEND_SRC_RGB, out); break;
    case GL_BLEND_DST: gles.GetIntegerv(GL_BLEND_DST_RGB, out); break;
    default: gles.GetIntegerv(pname, out); break;
    }
}

}  // extern "C"
