// An offscreen OpenGL context on Mesa (EGL's surfaceless platform, a pbuffer as the default framebuffer),
// for the offline renderer and for tests that read pixels back. No display is needed.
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

// Creates a compatibility-profile context of that size with depth and stencil, makes it current and sets
// the viewport. On failure returns false and says why in error.
bool createOffscreenContext(OffscreenContext& offscreen, int width, int height, std::string& error);
void destroyOffscreenContext(OffscreenContext& offscreen);

// The framebuffer as RGBA bytes, top row first (the order of an Image and of a PNG).
std::vector<uint8_t> readOffscreenPixels(const OffscreenContext& offscreen);
