// The offscreen contexts' EGL on Mesa, for both kinds of context, and what reads them back. The GL calls
// here are the program's GL: the machine's, or the GL 1.1 layer's, which passes them on to ES.
#include "platform/offscreen_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

static std::string eglFailure(const char* step)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%x)", step, static_cast<unsigned>(eglGetError()));
    return text;
}

void* eglEntry(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool createEglContext(OffscreenContext& offscreen, int width, int height, OffscreenApi api, std::string& error)
{
    bool es3 = api == OffscreenApi::openGlEs3;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "EGL has no eglGetPlatformDisplayEXT";
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        error = eglFailure("opening Mesa's surfaceless EGL display");
        return false;
    }
    // The desktop window's depth of 16 bits for both, so that both resolve depth alike.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                       EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, 1,
                                       EGL_RENDERABLE_TYPE, es3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
        error = eglFailure(es3 ? "choosing an RGBA pbuffer config with depth and stencil for OpenGL ES 3"
                               : "choosing an RGBA pbuffer config with depth and stencil");
        return false;
    }
    eglBindAPI(es3 ? EGL_OPENGL_ES_API : EGL_OPENGL_API);
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        error = eglFailure("creating the pbuffer");
        return false;
    }
    const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                    EGL_NONE};
    const EGLint es30[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, es3 ? es30 : compatibility);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) {
        error = eglFailure(es3 ? "creating an OpenGL ES 3 context" : "creating a compatibility GL context");
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        eglDestroySurface(display, surface);
        return false;
    }
    offscreen = {display, surface, context, width, height};
    return true;
}

// The display stays initialised for the rest of the process: terminating it unloads Mesa's driver, and a
// later context would load it again.
void destroyOffscreenContext(OffscreenContext& offscreen)
{
    if (!offscreen.display)
        return;
    eglMakeCurrent(offscreen.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(offscreen.display, offscreen.context);
    eglDestroySurface(offscreen.display, offscreen.surface);
    offscreen = {};
}

std::vector<uint8_t> readOffscreenPixels(const OffscreenContext& offscreen)
{
    size_t row = size_t(offscreen.width) * 4;
    std::vector<uint8_t> bottomUp(row * offscreen.height), topDown(row * offscreen.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(0, 0, offscreen.width, offscreen.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL counts rows from the bottom.
    for (int y = 0; y < offscreen.height; ++y)
        std::memcpy(&topDown[y * row], &bottomUp[(offscreen.height - 1 - y) * row], row);
    return topDown;
}
