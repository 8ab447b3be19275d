// Immediate mode: every glVertex takes the current colour and texture coordinate, which stay current
// between vertices and after glEnd, and each glBegin/glEnd becomes one draw of triangles.
#include "platform/gl_webgl2/layer_state.h"

#include <GL/glext.h>

PrimitiveDraw primitiveDraw(unsigned glMode, uint32_t count)
{
    PrimitiveDraw draw{GL_TRIANGLES, {}};
    std::vector<uint32_t>& order = draw.order;
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) { order.insert(order.end(), {a, b, c}); };
    switch (glMode) {
    case GL_TRIANGLES:
        // Vertices left over are dropped: 7 give two triangles. Writing i + 3 <= count avoids
        // count - 3, which would wrap round for an unsigned count below 3.
        for (uint32_t i = 0; i + 3 <= count; i += 3)
            triangle(i, i + 1, i + 2);
        break;
    case GL_TRIANGLE_STRIP:
        // Every other triangle is turned back, so that all keep the strip's first winding.
        for (uint32_t i = 0; i + 3 <= count; ++i)
            i % 2 == 0 ? triangle(i, i + 1, i + 2) : triangle(i + 1, i, i + 2);
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        // Five vertices give (0, 1, 2), (0, 2, 3) and (0, 3, 4); a polygon can be cut this way
        // because GL requires it to be convex.
        for (uint32_t i = 1; i + 2 <= count; ++i)
            triangle(0, i, i + 1);
        break;
    case GL_QUADS:
        for (uint32_t i = 0; i + 4 <= count; i += 4) {
            triangle(i, i + 1, i + 2);
            triangle(i, i + 2, i + 3);
        }
        break;
    case GL_QUAD_STRIP:
        // Quad k is vertices 2k, 2k+1, 2k+3, 2k+2 in that order around it.
        for (uint32_t i = 0; i + 4 <= count; i += 2) {
            // For k = 1 this gives (2, 3, 5) and (2, 5, 4), both wound like the quad.
            triangle(i, i + 1, i + 3);
            triangle(i, i + 3, i + 2);
        }
        break;
    case GL_POINTS:
    case GL_LINES:
    case GL_LINE_STRIP:
    case GL_LINE_LOOP: {
        draw.esMode = glMode;
        // A line needs two ends, so 5 vertices draw two lines and the fifth is dropped.
        uint32_t whole = glMode == GL_LINES ? count - count % 2 : count;
        for (uint32_t i = 0; i < whole; ++i)
            order.push_back(i);
        break;
    }
    default:
        break;
    }
    return draw;
}

static bool knownPrimitive(GLenum mode)
{
    return mode <= GL_POLYGON;  // GL_POINTS (0) to GL_POLYGON (9)
}

extern "C" {

void glBegin(GLenum mode)
{
    if (layer.inBegin) {
        layerError(GL_INVALID_OPERATION);
        return;
    }
    if (!knownPrimitive(mode)) {
        layerError(GL_INVALID_ENUM);
        return;
    }
    layer.inBegin = true;
    layer.primitive = mode;
    layer.vertices.clear();
}

void glEnd()
{
    if (!layer.inBegin) {
        layerError(GL_INVALID_OPERATION);
        return;
    }
    // Cleared before the early return below, so that a pair with too few vertices still closes.
    layer.inBegin = false;
    PrimitiveDraw draw = primitiveDraw(layer.primitive, uint32_t(layer.vertices.size()));
    if (draw.order.empty())
        return;
    layer.drawn.clear();
    // Shared corners are repeated, so no index buffer is needed: a quad's 4 vertices become 6.
    for (uint32_t index : draw.order)
        layer.drawn.push_back(layer.vertices[index]);
    // The modelview matrix stands on the right because it must act on a vertex first.
    Matrix4 transform = multiplyMatrices(layer.projection, layer.modelview);
    int program = !layer.texturing || !boundTextureComplete()        ? untexturedProgram
                  : layer.textureEnvironment == GL_REPLACE ? replacedProgram
                                                           : modulatedProgram;
    // The program must be in use before UniformMatrix4fv, which sets the uniform of the current
    // program.
    if (program != layer.currentProgram) {
        gles.UseProgram(layer.programs[program]);
        layer.currentProgram = program;
    }
    gles.BindVertexArray(layer.vertexArray);
    gles.UniformMatrix4fv(layer.transformLocations[program], 1, GL_FALSE, transform.data());
    gles.BindBuffer(GL_ARRAY_BUFFER, layer.buffer);
    gles.BufferData(GL_ARRAY_BUFFER, ptrdiff_t(layer.drawn.size() * sizeof(LayerVertex)), layer.drawn.data(),
                    GL_STREAM_DRAW);
    gles.DrawArrays(draw.esMode, 0, GLsizei(layer.drawn.size()));
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (!layer.inBegin)
        return;  // GL 1.1 leaves a vertex outside glBegin/glEnd undefined; nothing is drawn
    LayerVertex& v = layer.vertices.emplace_back();
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    for (int i = 0; i < 4; ++i)
        v.color[i] = layer.color[i];
    v.texture[0] = layer.texture[0];
    v.texture[1] = layer.texture[1];
}
void glVertex2f(GLfloat x, GLfloat y) { glVertex3f(x, y, 0); }
void glVertex3fv(const GLfloat* v) { glVertex3f(v[0], v[1], v[2]); }

void glTexCoord2f(GLfloat s, GLfloat t)
{
    layer.texture[0] = s;
    layer.texture[1] = t;
}
void glTexCoord2fv(const GLfloat* v) { glTexCoord2f(v[0], v[1]); }

// glVertex3f does not copy the normal; it is kept for glGetFloatv and the attribute stack.
void glNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    layer.normal[0] = x;
    layer.normal[1] = y;
    layer.normal[2] = z;
}

void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    layer.color[0] = r;
    layer.color[1] = g;
    layer.color[2] = b;
    layer.color[3] = a;
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { glColor4f(r, g, b, 1); }
void glColor4fv(const GLfloat* v) { glColor4f(v[0], v[1], v[2], v[3]); }

}  // extern "C"
