// afterglow-render: the demo on a virtual clock, offscreen, to pictures and video.
#include "options.h"
#include "shell/signals.h"

int main(int argc, char** argv)
{
    // An interrupted run leaves neither its working folder nor a partial video behind.
    endOnSignals("afterglow-render");
    return runRenderCommandLine(argc, argv);
}
