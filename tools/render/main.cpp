// afterglow-render: the demo on a virtual clock, offscreen, to pictures and video.
#include "options.h"
#include "renderer.h"
#include "shell/version.h"

#include <cstdio>

int main(int argc, char** argv)
{
    RenderOptions options;
    std::string message;
    switch (parseRenderOptions(argc, argv, options, message)) {
    case ParseResult::help:
        std::fputs(renderUsage, stdout);
        return 0;
    case ParseResult::version:
        printVersion("afterglow-render");
        return 0;
    case ParseResult::error:
        std::fprintf(stderr, "afterglow-render: %s\n(afterglow-render --help tells how to call it)\n",
                     message.c_str());
        return 2;
    case ParseResult::run:
        break;
    }
    return runRenderer(options);
}
