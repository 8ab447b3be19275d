// The GLES call table from the browser's WebGL 2 context. Emscripten gives every WebGL call a second name,
// emscripten_gl..., beside the GL one that the GL 1.1 layer defines itself.
#include "platform/gl_webgl2/gles_calls.h"
#include "platform/web/web_platform.h"

extern "C" {
#define AFTERGLOW_WEBGL_DECLARE(result, name, parameters) result emscripten_gl##name parameters;
AFTERGLOW_GLES_CALLS(AFTERGLOW_WEBGL_DECLARE)
#undef AFTERGLOW_WEBGL_DECLARE
}

void loadWebGlCalls()
{
#define AFTERGLOW_WEBGL_TAKE(result, name, parameters) gles.name = emscripten_gl##name;
    AFTERGLOW_GLES_CALLS(AFTERGLOW_WEBGL_TAKE)
#undef AFTERGLOW_WEBGL_TAKE
}
