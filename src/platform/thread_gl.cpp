// The real program's GL contexts for threads other than the window's: offscreen contexts on Mesa, which
// the start-up's threads build textures in while the window and its context are still being made.
#include "platform/offscreen_gl.h"
#include "shell/shell.h"

static thread_local OffscreenContext threadContext;

bool makeThreadGlContext()
{
    std::string ignored;  // without one, the textures are built on the main thread as ever
    return createOffscreenContext(threadContext, 16, 16, ignored);
}

void releaseThreadGlContext()
{
    destroyOffscreenContext(threadContext);
}
