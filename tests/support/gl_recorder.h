// A recording stand-in for the OpenGL and GLU calls the system makes. Linked into a test instead of the
// real libraries, it keeps every call with its arguments, and enough state (matrix stacks, enables, bound
// texture, colour) for the code under test to read back what it set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct GlCall {
    std::string name;
    std::vector<double> args;  // numeric arguments in order; pointers are recorded as their address
    uint64_t pixelsHash = 0;   // texture uploads: a hash of the RGBA bytes passed, 0 for none
};

using GlMatrix = std::array<float, 16>;  // column-major, as glGetFloatv returns it

struct GlRecorder {
    std::vector<GlCall> calls;
    GlMatrix modelview, projection;
    std::vector<GlMatrix> modelviewStack, projectionStack;
    unsigned matrixMode;
    std::array<float, 4> color;
    unsigned boundTexture;
    unsigned nextTextureName;
    bool enabled[16];  // indexed by glRecorderCap
    bool depthMask;
    unsigned blendSrc, blendDst;
    int unpackAlignment;
};

extern GlRecorder glRecorder;

void glRecorderReset();                                     // clears calls and state; texture names start at 1
bool glRecorderEnabled(unsigned cap);                       // GL_BLEND, GL_TEXTURE_2D, GL_SCISSOR_TEST, ...
std::vector<GlCall> glRecorderCalls(const std::string& name);  // every recorded call of that name
std::string glRecorderNames();                              // the call names, one per line, for messages
