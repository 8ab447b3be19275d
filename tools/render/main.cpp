// afterglow-render: the demo on a virtual clock, offscreen, to pictures and video.
#include "options.h"
#include "renderer.h"
#include "shell/signals.h"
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
    // The processes that draw side by side are forked while this one has no other thread; then an
    // interrupted run leaves neither its working folder nor a partial video behind.
    RenderStart start;
    if (int code = startRenderer(options, start))
        return code;
    endOnSignals("afterglow-render");
    return runRenderer(options, start);
}
