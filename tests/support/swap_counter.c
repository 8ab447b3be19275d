/* Preloaded into afterglow by whole-program tests: appends a line to $AFTERGLOW_SWAP_LOG for every buffer
 * swap, so that a test knows how many pictures the program showed. With $AFTERGLOW_SWAP_HZ, a swap also
 * waits for the next refresh of a display of that rate, as vertical sync on a desktop makes it wait: Xvfb
 * has none, and a program that draws as fast as it can would take every core from the tests beside it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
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

void SDL_GL_SwapWindow(void* window)
{
    static SwapWindow real;
    if (!real)
        real = (SwapWindow)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    const char* log = getenv("AFTERGLOW_SWAP_LOG");
    if (log) {
        int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ssize_t ignored = write(fd, "swap\n", 5);
            (void)ignored;
            close(fd);
        }
    }
    const char* hz = getenv("AFTERGLOW_SWAP_HZ");
    if (hz && atoi(hz) > 0)
        waitForRefresh(1000000000LL / atoi(hz));
    real(window);
}
