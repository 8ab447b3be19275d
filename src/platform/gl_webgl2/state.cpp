// Switches, blending, depth, the framebuffer and the queries. What OpenGL ES has, it keeps; the switches it
// lacks are the layer's own.
#include "platform/gl_webgl2/layer_state.h"

#include <GL/glext.h>

#include <cstring>
#include <iterator>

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

// Lists the switches that may be passed on to ES. One found neither here nor in layerSwitch is
// refused with GL_INVALID_ENUM by the layer itself.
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
    // The layer's switches are tried first and never reach ES, which would report an error for
    // GL_TEXTURE_2D or GL_LIGHTING.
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

// This call and the plain forwards below keep no copy of their values in the layer, which is why
// glPushAttrib has to query ES for them.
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
// The format and type reach ES unconverted; for ordinary normalised colour buffers GL_RGBA with
// GL_UNSIGNED_BYTE is the pair ES guarantees.
void glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels)
{
    gles.ReadPixels(x, y, w, h, format, type, pixels);
}

// Each switch and the attribute group that holds it beside GL_ENABLE_BIT.
struct SwitchGroup {
    GLenum cap;
    GLbitfield group;
};
// glPushAttrib saves the switches in the order of this table and glPopAttrib finds them by the
// same index. A switch added here must also be known to layerSwitch or esSwitch, or saving it
// would raise GL_INVALID_ENUM.
constexpr SwitchGroup switchGroups[] = {
    {GL_BLEND, GL_COLOR_BUFFER_BIT},      {GL_ALPHA_TEST, GL_COLOR_BUFFER_BIT}, {GL_DITHER, GL_COLOR_BUFFER_BIT},
    {GL_DEPTH_TEST, GL_DEPTH_BUFFER_BIT}, {GL_CULL_FACE, GL_POLYGON_BIT},       {GL_POLYGON_OFFSET_FILL, GL_POLYGON_BIT},
    {GL_SCISSOR_TEST, GL_SCISSOR_BIT},    {GL_STENCIL_TEST, GL_STENCIL_BUFFER_BIT}, {GL_TEXTURE_2D, GL_TEXTURE_BIT},
    {GL_LIGHTING, GL_LIGHTING_BIT},       {GL_FOG, GL_FOG_BIT},
};
// GL 1.1's least depth of the attribute stack.
constexpr size_t attributeDepth = 16;

void glPushAttrib(GLbitfield mask)
{
    if (layer.attributeStack.size() == attributeDepth) {
        layerError(GL_STACK_OVERFLOW);
        return;
    }
    // The reference stays valid because nothing below adds to the stack before the function ends.
    SavedAttributes& saved = layer.attributeStack.emplace_back();
    saved.mask = mask;
    std::memcpy(saved.color, layer.color, sizeof saved.color);
    std::memcpy(saved.texture, layer.texture, sizeof saved.texture);
    std::memcpy(saved.normal, layer.normal, sizeof saved.normal);
    for (const SwitchGroup& entry : switchGroups)
        saved.switches.push_back({entry.cap, glIsEnabled(entry.cap) == GL_TRUE});
    // ES keeps separate factors for colour and alpha, but glBlendFunc sets both alike, so the
    // colour pair is enough to restore them.
    gles.GetIntegerv(GL_BLEND_SRC_RGB, &saved.blend[0]);
    gles.GetIntegerv(GL_BLEND_DST_RGB, &saved.blend[1]);
    gles.GetIntegerv(GL_DEPTH_FUNC, &saved.depthFunc);
    gles.GetIntegerv(GL_CULL_FACE_MODE, &saved.cullFace);
    gles.GetIntegerv(GL_FRONT_FACE, &saved.frontFace);
    gles.GetIntegerv(GL_VIEWPORT, saved.viewport);
    gles.GetIntegerv(GL_SCISSOR_BOX, saved.scissor);
    // GetIntegerv writes a whole GLint, which would overrun the one-byte GLboolean field, so the
    // value goes through a local first.
    GLint depthMask = GL_TRUE;
    gles.GetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
    saved.depthMask = GLboolean(depthMask);
    gles.GetFloatv(GL_COLOR_CLEAR_VALUE, saved.clearColor);
    saved.boundTexture = layer.boundTexture;
    saved.textureEnvironment = layer.textureEnvironment;
}

void glPopAttrib()
{
    if (layer.attributeStack.empty()) {
        layerError(GL_STACK_UNDERFLOW);
        return;
    }
    // The entry is moved out before pop_back destroys it, so the restoring below works on a local
    // and the stack is already one shorter.
    const SavedAttributes saved = std::move(layer.attributeStack.back());
    layer.attributeStack.pop_back();
    GLbitfield mask = saved.mask;
    if (mask & GL_CURRENT_BIT) {
        std::memcpy(layer.color, saved.color, sizeof saved.color);
        std::memcpy(layer.texture, saved.texture, sizeof saved.texture);
        std::memcpy(layer.normal, saved.normal, sizeof saved.normal);
    }
    // GL_ENABLE_BIT brings back every switch in the table, a group's bit just its own:
    // GL_POLYGON_BIT alone restores GL_CULL_FACE and GL_POLYGON_OFFSET_FILL here, and the culling
    // mode and front face further down.
    for (size_t i = 0; i < std::size(switchGroups); ++i)
        if (mask & (GL_ENABLE_BIT | switchGroups[i].group))
            setSwitch(saved.switches[i].first, saved.switches[i].second);
    if (mask & GL_COLOR_BUFFER_BIT) {
        gles.BlendFunc(GLenum(saved.blend[0]), GLenum(saved.blend[1]));
        gles.ClearColor(saved.clearColor[0], saved.clearColor[1], saved.clearColor[2], saved.clearColor[3]);
    }
    if (mask & GL_DEPTH_BUFFER_BIT) {
        gles.DepthFunc(GLenum(saved.depthFunc));
        gles.DepthMask(saved.depthMask);
    }
    if (mask & GL_POLYGON_BIT) {
        gles.CullFace(GLenum(saved.cullFace));
        gles.FrontFace(GLenum(saved.frontFace));
    }
    if (mask & GL_VIEWPORT_BIT)
        gles.Viewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    if (mask & GL_SCISSOR_BIT)
        gles.Scissor(saved.scissor[0], saved.scissor[1], saved.scissor[2], saved.scissor[3]);
    // The GL_TEXTURE_2D switch belongs to this group too, but the loop above has already restored
    // it.
    if (mask & GL_TEXTURE_BIT) {
        glBindTexture(GL_TEXTURE_2D, saved.boundTexture);
        layer.textureEnvironment = saved.textureEnvironment;
    }
}

// Errors come from two places, the layer and ES. One call reads and clears both, and the layer's
// own is the one returned when both are set.
GLenum glGetError()
{
    GLenum own = layer.error;
    layer.error = GL_NO_ERROR;
    GLenum es = gles.GetError();
    return own != GL_NO_ERROR ? own : es;
}

// The strings are those of ES, so GL_VERSION describes the ES context and not GL 1.1.
const GLubyte* glGetString(GLenum name) { return gles.GetString(name); }

// What the layer keeps is answered from its state, as ES 3.0 has no such queries. The caller's
// array must hold 16 floats for a matrix, 4 for the colour or texture coordinate and 3 for the
// normal.
void glGetFloatv(GLenum pname, GLfloat* out)
{
    switch (pname) {
    case GL_MODELVIEW_MATRIX: std::memcpy(out, layer.modelview.data(), sizeof(Matrix4)); break;
    case GL_PROJECTION_MATRIX: std::memcpy(out, layer.projection.data(), sizeof(Matrix4)); break;
    case GL_CURRENT_COLOR: std::memcpy(out, layer.color, sizeof layer.color); break;
    // Just s and t are stored; r = 0 and q = 1 are the values GL gives the coordinates that
    // glTexCoord2f leaves out.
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
    case GL_ATTRIB_STACK_DEPTH: *out = GLint(layer.attributeStack.size()); break;
    // GL counts the current matrix as a level while the vector holds just the pushed ones, so an
    // untouched stack reports 1 and one push makes it 2. The attribute stack above has no such
    // level and starts at 0.
    case GL_MODELVIEW_STACK_DEPTH: *out = GLint(layer.modelviewStack.size() + 1); break;
    case GL_PROJECTION_STACK_DEPTH: *out = GLint(layer.projectionStack.size() + 1); break;
    // GL 1.1's single blend factors are ES's colour ones.
    case GL_BLEND_SRC: gles.GetIntegerv(GL_BLEND_SRC_RGB, out); break;
    case GL_BLEND_DST: gles.GetIntegerv(GL_BLEND_DST_RGB, out); break;
    default: gles.GetIntegerv(pname, out); break;
    }
}

}  // extern "C"
