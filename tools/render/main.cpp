// afterglow-render: the demo on a virtual clock, offscreen, to pictures and video.
#include "options.h"

int main(int argc, char** argv)
{
    return runRenderCommandLine(argc, argv);
}
