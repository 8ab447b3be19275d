// The offscreen context for a program that draws through the GL 1.1 layer: an OpenGL ES 3.0 context on
// Mesa with the layer started on it, so that the frame code draws through the layer natively as it does in
// a browser.
#include "platform/gl_webgl2/gl11_layer.h"
#include "platform/gl_webgl2/gles_calls.h"
#include "platform/offscreen_gl.h"

bool createOffscreenContext(OffscreenContext& offscreen, int width, int height, std::string& error)
{
    if (!createEglContext(offscreen, width, height, OffscreenApi::openGlEs3, error))
        return false;
    const char* missing = "";
    if (!loadGlesCalls(eglEntry, missing)) {
        error = std::string("the OpenGL ES 3 context has no ") + missing;
    } else if (startGl11Layer(error)) {
        glViewport(0, 0, width, height);
        return true;
    }
    destroyOffscreenContext(offscreen);
    return false;
}
