// The state the GL 1.1 layer keeps itself: what OpenGL ES has no place for (matrices, the current vertex
// attributes, texturing on or off, the size of every texture level) and the objects it draws with.
#pragma once

#include "platform/gl_webgl2/gl11_layer.h"
#include "platform/gl_webgl2/gles_calls.h"

#include <unordered_map>
#include <utility>

struct LayerVertex {
    float position[3];
    float color[4];
    float texture[2];
};

// Where each vertex attribute sits in the shader program; fixed at link time.
enum LayerAttribute : GLuint { positionAttribute = 0, colorAttribute = 1, textureAttribute = 2 };

// The layer's shader programs, one for each way a fragment takes its colour.
enum LayerProgram : int { untexturedProgram, modulatedProgram, replacedProgram, layerProgramCount };

// What the layer knows of a texture: each level's size as uploaded, and the minifying filter, which decide
// together whether the texture is complete.
struct LayerTexture {
    std::vector<std::array<int32_t, 2>> levels;
    GLint minFilter = GL_NEAREST_MIPMAP_LINEAR;
};

// What glPushAttrib saves: all of it, of which glPopAttrib puts back the groups of mask.
struct SavedAttributes {
    GLbitfield mask;
    float color[4], texture[2], normal[3];
    std::vector<std::pair<GLenum, bool>> switches;
    GLint blend[2], depthFunc, cullFace, frontFace, viewport[4], scissor[4];
    GLboolean depthMask;
    GLfloat clearColor[4];
    GLuint boundTexture;
    GLenum textureEnvironment;
};

struct LayerState {
    Matrix4 modelview, projection;
    std::vector<Matrix4> modelviewStack, projectionStack;
    GLenum matrixMode;
    // The current attributes, which every glVertex takes and which outlive glEnd, as in GL 1.1.
    float color[4];
    float texture[2];
    float normal[3];
    bool inBegin;
    GLenum primitive;
    std::vector<LayerVertex> vertices;
    std::vector<LayerVertex> drawn;  // the triangles of the last glEnd, reused to spare allocations
    bool texturing;                  // GL_TEXTURE_2D, which ES has no switch for
    GLenum textureEnvironment;       // GL_MODULATE, or GL_REPLACE: the texel alone
    bool lighting, fog, alphaTest;   // kept for glIsEnabled; no scene draws with them
    GLuint boundTexture;
    std::unordered_map<GLuint, LayerTexture> textures;  // by name; name 0 is GL's default texture
    GLuint programs[layerProgramCount], buffer, vertexArray, readFramebuffer;
    GLint transformLocations[layerProgramCount];
    int currentProgram;  // the one in use, -1 before the first draw
    std::vector<SavedAttributes> attributeStack;
    GLenum error;  // the layer's own first error since glGetError, GL_NO_ERROR for none
};

extern LayerState layer;

const Matrix4& identityMatrix();
Matrix4& currentMatrix();
void multiplyCurrent(const Matrix4& m);
void layerError(GLenum error);  // keeps the first error until glGetError reads it
// Whether the bound texture can be sampled. GL 1.1 draws with an incomplete texture as if texturing were
// off (the vertex colour alone), where ES samples black: name 0 with no image is the frame code's way to
// draw a plain quad.
bool boundTextureComplete();
