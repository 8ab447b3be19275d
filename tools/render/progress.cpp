#include "progress.h"

#include <cstdio>
#include <unistd.h>

void startProgress(Progress& progress)
{
    progress.started = progress.shown = std::chrono::steady_clock::now();
    progress.terminal = isatty(2);
}

double progressSeconds(const Progress& progress)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.started).count();
}

void showProgress(Progress& progress, const char* what, int64_t done, int64_t total)
{
    auto now = std::chrono::steady_clock::now();
    if (done == 1)
        progress.firstFrame = progress.shown = now;
    // A terminal gets a line rewritten four times a second from a quarter of a second after the first
    // frame, a log one line per tenth of the way.
    bool due = progress.terminal ? now - progress.shown > std::chrono::milliseconds(250)
                                 : done * 10 / total != (done - 1) * 10 / total;
    if ((!due || done < 2) && done != total)
        return;
    progress.shown = now;
    double sinceFirst = std::chrono::duration<double>(now - progress.firstFrame).count();
    double rate = done > 1 && sinceFirst > 0 ? (done - 1) / sinceFirst : 0.0;
    int left = rate > 0 ? int((total - done) / rate + 0.5) : 0;
    std::fprintf(stderr, "%s%s: frame %lld of %lld (%3d%%), %.0f frames per second, %d:%02d left%s",
                 progress.terminal ? "\r" : "", what, (long long)done, (long long)total, int(100 * done / total), rate,
                 left / 60, left % 60, progress.terminal && done != total ? "" : "\n");
}
