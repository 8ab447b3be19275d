/* Preloaded into afterglow by whole-program tests: appends a line to $AFTERGLOW_SWAP_LOG for every buffer
 * swap, so that a test knows how many pictures the program showed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

typedef void (*SwapWindow)(void* window);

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
    real(window);
}
