// The OpenGL ES 3.0 calls (WebGL 2 in a browser) that the GL 1.1 layer is built on. They are reached through
// a table, not by name: the layer itself defines the GL 1.1 names (glEnable, glBindTexture, ...) that the
// frame code calls, and many of those are also ES names.
#pragma once

#include <GL/gl.h>

#include <cstddef>

// X(return type, name without the gl prefix, parameters)
#define AFTERGLOW_GLES_CALLS(X)                                                                              \
    X(void, ActiveTexture, (GLenum))                                                                          \
    X(void, AttachShader, (GLuint, GLuint))                                                                   \
    X(void, BindAttribLocation, (GLuint, GLuint, const char*))                                                \
    X(void, BindBuffer, (GLenum, GLuint))                                                                     \
    X(void, BindFramebuffer, (GLenum, GLuint))                                                                \
    X(void, BindTexture, (GLenum, GLuint))                                                                    \
    X(void, BindVertexArray, (GLuint))                                                                        \
    X(void, BlendFunc, (GLenum, GLenum))                                                                      \
    X(void, BufferData, (GLenum, ptrdiff_t, const void*, GLenum))                                             \
    X(void, Clear, (GLbitfield))                                                                              \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                                 \
    X(void, CompileShader, (GLuint))                                                                          \
    X(void, CopyTexSubImage2D, (GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei))                 \
    X(GLuint, CreateProgram, ())                                                                              \
    X(GLuint, CreateShader, (GLenum))                                                                         \
    X(void, CullFace, (GLenum))                                                                               \
    X(void, DeleteFramebuffers, (GLsizei, const GLuint*))                                                     \
    X(void, DeleteTextures, (GLsizei, const GLuint*))                                                         \
    X(void, DepthFunc, (GLenum))                                                                              \
    X(void, DepthMask, (GLboolean))                                                                           \
    X(void, Disable, (GLenum))                                                                                \
    X(void, DrawArrays, (GLenum, GLint, GLsizei))                                                             \
    X(void, Enable, (GLenum))                                                                                 \
    X(void, EnableVertexAttribArray, (GLuint))                                                                \
    X(void, Finish, ())                                                                                       \
    X(void, Flush, ())                                                                                        \
    X(void, FramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint))                                    \
    X(void, FrontFace, (GLenum))                                                                              \
    X(void, GenBuffers, (GLsizei, GLuint*))                                                                   \
    X(void, GenFramebuffers, (GLsizei, GLuint*))                                                              \
    X(void, GenTextures, (GLsizei, GLuint*))                                                                  \
    X(void, GenVertexArrays, (GLsizei, GLuint*))                                                              \
    X(GLenum, GetError, ())                                                                                   \
    X(void, GetFloatv, (GLenum, GLfloat*))                                                                    \
    X(void, GetIntegerv, (GLenum, GLint*))                                                                    \
    X(void, GetProgramInfoLog, (GLuint, GLsizei, GLsizei*, char*))                                            \
    X(void, GetProgramiv, (GLuint, GLenum, GLint*))                                                           \
    X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei*, char*))                                             \
    X(void, GetShaderiv, (GLuint, GLenum, GLint*))                                                            \
    X(const GLubyte*, GetString, (GLenum))                                                                    \
    X(GLint, GetUniformLocation, (GLuint, const char*))                                                       \
    X(GLboolean, IsEnabled, (GLenum))                                                                         \
    X(void, LinkProgram, (GLuint))                                                                            \
    X(void, PixelStorei, (GLenum, GLint))                                                                     \
    X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                              \
    X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                                        \
    X(void, ShaderSource, (GLuint, GLsizei, const char* const*, const GLint*))                                \
    X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))         \
    X(void, TexParameterf, (GLenum, GLenum, GLfloat))                                                         \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                                           \
    X(void, Uniform1i, (GLint, GLint))                                                                        \
    X(void, UniformMatrix4fv, (GLint, GLsizei, GLboolean, const GLfloat*))                                    \
    X(void, UseProgram, (GLuint))                                                                             \
    X(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))                    \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))

// One function pointer for each line of the list above, under the call's name without its gl
// prefix. That keeps the two sets of names apart: gluBuild2DMipmaps, for one, asks the context
// itself with gles.GetIntegerv and gles.PixelStorei, but uploads each level through the layer's
// own glTexImage2D. To use a further ES call, add its line to the list and the member follows from
// it; a call that is not listed does not compile as a member of gles.
struct GlesCalls {
// Turns a list line into a member declaration: X(void, BindBuffer, (GLenum, GLuint)) becomes
// void(*BindBuffer) (GLenum, GLuint) = nullptr. The parameter list carries its own parentheses in
// the list, which keeps its commas inside one macro argument and lets it be pasted as it stands
// behind the pointer's name. A call without parameters therefore still needs its empty pair, as
// CreateProgram has.
#define AFTERGLOW_GLES_POINTER(result, name, parameters) result(*name) parameters = nullptr;
    // Expands to the whole run of members, in the list's order, so a name listed twice is a
    // compile error here. Only the helper macro is undefined afterwards; the list macro stays
    // defined for whoever includes this header, so that other code can go over the same calls with
    // an X of its own and stay in step with the struct.
    AFTERGLOW_GLES_CALLS(AFTERGLOW_GLES_POINTER)
#undef AFTERGLOW_GLES_POINTER
};

// The one table that the layer's sources share; this line only declares it, and a single source
// file has to define it. Until it is filled every pointer is null, and callers such as
// gluBuild2DMipmaps call through it without a test, so filling it comes before any GL 1.1 or GLU
// call that reaches the context. The table holds no context: as usual in GL, a call acts on the
// context that is current on the calling thread.
extern GlesCalls gles;

// Fills the table from the context's loader (eglGetProcAddress natively); false, naming the first call
// missing in missing, when the context lacks one. In a browser the table is filled from WebGL 2 itself.
using GlesLoader = void* (*)(const char* name);
// Belongs before startGl11Layer, which needs the table filled. The loader hands back an untyped
// pointer, so nothing checks it against the signature in the list: a wrong parameter type there
// compiles and fails only when the call is made. The loader is a plain function pointer, which a
// lambda with captures does not convert to, and eglGetProcAddress itself returns another pointer
// type, so it needs a small wrapper or a cast. missing is a reference to the caller's own pointer,
// through which the name comes back.
bool loadGlesCalls(GlesLoader loader, const char*& missing);
