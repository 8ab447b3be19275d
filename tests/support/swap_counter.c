/* Preloaded into afterglow by whole-program tests: appends a line to $AFTERGLOW_SWAP_LOG for every buffer
 * swap, so that a test knows how many pictures the program showed. With $AFTERGLOW_SWAP_HZ, a swap also
 * waits for the next refresh of a display of that rate, as vertical sync on a desktop makes it wait: Xvfb
 * has none, and a program that draws as fast as it can would take every core from the tests beside it.
 * With $AFTERGLOW_SWAP_HOLD as "N:MS", the Nth swap takes MS milliseconds more, a frame as slow as a loaded
 * machine can make one. With $AFTERGLOW_FULLSCREEN_LOG, every change of the window's full-screen state is
 * logged there, with the thread that made it ("1 main", "0 other"). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapWindow)(void* window);

static long long nowNanoseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* Sleeps until the refresh after the last one this process waited for, or returns at once when that has
 * passed already. */
static void waitForRefresh(long long period)
{
    static long long nextRefresh;
    long long now = nowNanoseconds();
    if (nextRefresh > now) {
        struct timespec until = {nextRefresh / 1000000000LL, nextRefresh % 1000000000LL};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL);
    } else {
        nextRefresh = now;
    }
    nextRefresh += period;
}

static void logLine(const char* log, const char* line)
{
    if (!log)
        return;
    int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
        ssize_t ignored = write(fd, line, strlen(line));
        (void)ignored;
        close(fd);
    }
}

static void holdIfAsked(int swap)
{
    const char* hold = getenv("AFTERGLOW_SWAP_HOLD");
    int which = 0, milliseconds = 0;
    if (!hold || sscanf(hold, "%d:%d", &which, &milliseconds) != 2 || swap != which)
        return;
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

void SDL_GL_SwapWindow(void* window)
{
    static SwapWindow real;
    static int swaps;
    if (!real)
        real = (SwapWindow)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    logLine(getenv("AFTERGLOW_SWAP_LOG"), "swap\n");
    holdIfAsked(++swaps);
    const char* hz = getenv("AFTERGLOW_SWAP_HZ");
    if (hz && atoi(hz) > 0)
        waitForRefresh(1000000000LL / atoi(hz));
    real(window);
}

typedef int (*SetWindowFullscreen)(void* window, unsigned flags);

int SDL_SetWindowFullscreen(void* window, unsigned flags)
{
    static SetWindowFullscreen real;
    if (!real)
        real = (SetWindowFullscreen)dlsym(RTLD_NEXT, "SDL_SetWindowFullscreen");
    char line[64];
    snprintf(line, sizeof line, "%u %s\n", flags, syscall(SYS_gettid) == getpid() ? "main" : "other");
    logLine(getenv("AFTERGLOW_FULLSCREEN_LOG"), line);
    return real(window, flags);
}
