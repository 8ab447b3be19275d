// The offscreen context for a program that draws with the machine's GL: a compatibility-profile context.
#include "platform/offscreen_gl.h"

#include <GL/gl.h>

bool createOffscreenContext(OffscreenContext& offscreen, int width, int height, std::string& error)
{
    if (!createEglContext(offscreen, width, height, OffscreenApi::openGlCompatibility, error))
        return false;
    glViewport(0, 0, width, height);
    return true;
}
