// An offscreen GL context on Mesa (EGL's surfaceless platform, a pbuffer as the default framebuffer), for
// the offline renderer and for tests that read pixels back. No display is needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OffscreenContext {
    void* display = nullptr;
    void* surface = nullptr;
    void* context = nullptr;
    int width = 0, height = 0;
};

// A context of that size with depth and stencil for the GL the program draws with, current, its viewport
// set: a compatibility-profile context for the machine's GL (offscreen_desktop_gl.cpp), an OpenGL ES 3 one
// with the GL 1.1 layer started on it for a program that draws through the layer, as the web page does
// (gl_webgl2/offscreen_gles.cpp). On failure returns false and says why in error.
bool createOffscreenContext(OffscreenContext& offscreen, int width, int height, std::string& error);
void destroyOffscreenContext(OffscreenContext& offscreen);

// The framebuffer as RGBA bytes, top row first (the order of an Image and of a PNG).
std::vector<uint8_t> readOffscreenPixels(const OffscreenContext& offscreen);

// The EGL set-up under both kinds: Mesa's surfaceless display, an RGBA pbuffer of that size with a depth
// of 16 bits and stencil, and a context of the API current on it.
enum class OffscreenApi { openGlCompatibility, openGlEs3 };
bool createEglContext(OffscreenContext& offscreen, int width, int height, OffscreenApi api, std::string& error);
void* eglEntry(const char* name);  // eglGetProcAddress: a GL entry of the current context's API
