// OpenGL 1.1 and the GLU calls the frame code makes, over OpenGL ES 3.0 / WebGL 2, which have no fixed
// function pipeline: immediate mode gathered into one vertex buffer per glBegin/glEnd and drawn by one
// small shader program, the matrix stacks kept here, and GLU's quadrics and mipmaps built here. The GL
// names themselves (glBegin, glEnable, gluSphere, ...) are defined by the layer; this header is what its
// context's owner and its tests use besides them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using Matrix4 = std::array<float, 16>;  // column-major, as glGetFloatv returns it

// Starts the layer on the context current on this thread: compiles its program, makes its buffers and sets
// GL 1.1's initial state. The GLES call table must be filled first. false, with the reason, on failure.
bool startGl11Layer(std::string& error);

// The triangles that a GL 1.1 primitive of count vertices is drawn as, as indices into its vertices, each
// triangle keeping the primitive's winding. Lines and points come back as they are (identity order).
// Vertices that do not make a whole primitive at the end are dropped, as GL drops them.
struct PrimitiveDraw {
    unsigned esMode;               // GL_TRIANGLES, or the line or point mode
    std::vector<uint32_t> order;   // vertex indices in drawing order
};
PrimitiveDraw primitiveDraw(unsigned glMode, uint32_t count);

// result = a * b, as the fixed-function pipeline multiplies the current matrix by a new one.
Matrix4 multiplyMatrices(const Matrix4& a, const Matrix4& b);

// GLU's choice of size for gluBuild2DMipmaps: the power of two nearest each side (a side whose two highest
// bits are set rounds up), halved while larger than the largest texture.
int32_t gluPowerOfTwo(int32_t size, int32_t largest);

// Scales an RGBA picture to another size as GLU does before building mipmaps: each output pixel is the
// average of the input area it covers, weighted by coverage.
void scalePicture(const uint8_t* in, int32_t inWidth, int32_t inHeight, uint8_t* out, int32_t outWidth,
                  int32_t outHeight);
// One mipmap level from the one above: 2 x 2 averages, or 2 x 1 where one side is already 1.
void halvePicture(const uint8_t* in, int32_t inWidth, int32_t inHeight, uint8_t* out);

// gluSphere's vertices, drawn as GLU draws a filled sphere of that many slices and stacks: one strip per
// stack (or fans at the poles without texture coordinates). Each strip is a primitive of its own.
struct SphereVertex {
    float position[3], normal[3], texture[2];
};
struct SphereStrip {
    unsigned glMode;  // GL_QUAD_STRIP or GL_TRIANGLE_FAN
    std::vector<SphereVertex> vertices;
};
std::vector<SphereStrip> sphereStrips(double radius, int32_t slices, int32_t stacks, bool inside, bool textured);
