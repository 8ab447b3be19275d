#include "platform/gl_webgl2/layer_state.h"

#include <GL/glext.h>

#include <cstdio>
#include <cstring>

GlesCalls gles;
LayerState layer;

bool loadGlesCalls(GlesLoader loader, const char*& missing)
{
#define AFTERGLOW_GLES_LOAD(result, name, parameters)                                    \
    gles.name = reinterpret_cast<result(*) parameters>(loader("gl" #name));               \
    if (!gles.name) {                                                                     \
        missing = "gl" #name;                                                             \
        return false;                                                                     \
    }
    AFTERGLOW_GLES_CALLS(AFTERGLOW_GLES_LOAD)
#undef AFTERGLOW_GLES_LOAD
    return true;
}

// The vertex colour alone, or with texturing on GL 1.1's texture environments GL_MODULATE (the colour times
// the texel) and GL_REPLACE (the texel alone): one program each, so that none samples a texture it does
// not use (a software rasteriser such as SwiftShader runs both sides of a branch). Colours are clamped to
// [0, 1] as the fixed pipeline clamps them.
static const char* vertexSource = R"(#version 300 es
uniform mat4 transform;
in vec3 aPosition;
in vec4 aColor;
in vec2 aTexture;
out vec4 vColor;
out vec2 vTexture;
void main()
{
    vColor = clamp(aColor, 0.0, 1.0);
    vTexture = aTexture;
    gl_Position = transform * vec4(aPosition, 1.0);
}
)";

static const char* const fragmentSources[layerProgramCount] = {
    R"(#version 300 es
precision highp float;
in vec4 vColor;
out vec4 fragment;
void main()
{
    fragment = vColor;
}
)",
    R"(#version 300 es
precision highp float;
uniform sampler2D picture;
in vec4 vColor;
in vec2 vTexture;
out vec4 fragment;
void main()
{
    fragment = vColor * texture(picture, vTexture);
}
)",
    R"(#version 300 es
precision highp float;
uniform sampler2D picture;
in vec2 vTexture;
out vec4 fragment;
void main()
{
    fragment = texture(picture, vTexture);
}
)",
};

// Whether a shader compiled or a program linked (status from query); where not, why, from its log.
static bool built(GLuint object, void (*query)(GLuint, GLenum, GLint*), GLenum status,
                  void (*readLog)(GLuint, GLsizei, GLsizei*, char*), const std::string& what, std::string& error)
{
    GLint done = 0;
    query(object, status, &done);
    if (done)
        return true;
    char log[512] = "";
    readLog(object, sizeof log, nullptr, log);
    error = what + log;
    return false;
}

static GLuint compile(GLenum kind, const char* source, std::string& error)
{
    GLuint shader = gles.CreateShader(kind);
    gles.ShaderSource(shader, 1, &source, nullptr);
    gles.CompileShader(shader);
    std::string what = std::string(kind == GL_VERTEX_SHADER ? "the vertex" : "the fragment") +
                       " shader does not compile: ";
    return built(shader, gles.GetShaderiv, GL_COMPILE_STATUS, gles.GetShaderInfoLog, what, error) ? shader : 0;
}

static void resetState()
{
    layer.modelview = layer.projection = identityMatrix();
    layer.modelviewStack.clear();
    layer.projectionStack.clear();
    layer.matrixMode = GL_MODELVIEW;
    const float white[4] = {1, 1, 1, 1};
    std::memcpy(layer.color, white, sizeof white);
    layer.texture[0] = layer.texture[1] = 0;
    layer.normal[0] = layer.normal[1] = 0;
    layer.normal[2] = 1;
    layer.inBegin = false;
    layer.vertices.clear();
    layer.texturing = layer.lighting = layer.fog = layer.alphaTest = false;
    layer.textureEnvironment = GL_MODULATE;
    layer.attributeStack.clear();
    layer.boundTexture = 0;
    layer.textures.clear();
    layer.error = GL_NO_ERROR;
}

// The program of one fragment shader over the shared vertex shader, with the attributes where the vertex
// array has them.
static bool linkProgram(GLuint vertexShader, int kind, std::string& error)
{
    GLuint fragmentShader = compile(GL_FRAGMENT_SHADER, fragmentSources[kind], error);
    if (!fragmentShader)
        return false;
    GLuint program = gles.CreateProgram();
    gles.AttachShader(program, vertexShader);
    gles.AttachShader(program, fragmentShader);
    gles.BindAttribLocation(program, positionAttribute, "aPosition");
    gles.BindAttribLocation(program, colorAttribute, "aColor");
    gles.BindAttribLocation(program, textureAttribute, "aTexture");
    gles.LinkProgram(program);
    if (!built(program, gles.GetProgramiv, GL_LINK_STATUS, gles.GetProgramInfoLog,
               "the shader program does not link: ", error))
        return false;
    gles.UseProgram(program);
    layer.programs[kind] = program;
    layer.transformLocations[kind] = gles.GetUniformLocation(program, "transform");
    if (kind != untexturedProgram)
        gles.Uniform1i(gles.GetUniformLocation(program, "picture"), 0);
    return true;
}

bool startGl11Layer(std::string& error)
{
    resetState();
    GLuint vertexShader = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertexShader)
        return false;
    for (int kind = 0; kind < layerProgramCount; ++kind)
        if (!linkProgram(vertexShader, kind, error))
            return false;
    layer.currentProgram = -1;

    // One vertex array and one buffer, refilled for every glEnd.
    gles.GenVertexArrays(1, &layer.vertexArray);
    gles.BindVertexArray(layer.vertexArray);
    gles.GenBuffers(1, &layer.buffer);
    gles.BindBuffer(GL_ARRAY_BUFFER, layer.buffer);
    const GLsizei stride = sizeof(LayerVertex);
    gles.VertexAttribPointer(positionAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(offsetof(LayerVertex, position)));
    gles.VertexAttribPointer(colorAttribute, 4, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(offsetof(LayerVertex, color)));
    gles.VertexAttribPointer(textureAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(offsetof(LayerVertex, texture)));
    for (GLuint attribute : {positionAttribute, colorAttribute, textureAttribute})
        gles.EnableVertexAttribArray(attribute);
    gles.GenFramebuffers(1, &layer.readFramebuffer);
    gles.ActiveTexture(GL_TEXTURE0);
    // GL 1.1 starts with a back-face culling mode of GL_BACK and counter-clockwise fronts, as ES does; the
    // unpacking alignment is 4 in both.
    if (GLenum failed = gles.GetError(); failed != GL_NO_ERROR) {
        char text[64];
        std::snprintf(text, sizeof text, "starting the GL 1.1 layer left GL error 0x%x", failed);
        error = text;
        return false;
    }
    return true;
}

void layerError(GLenum error)
{
    if (layer.error == GL_NO_ERROR)
        layer.error = error;
}
