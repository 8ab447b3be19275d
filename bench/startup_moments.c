/* Preloaded into afterglow by bench/startup.py: appends "moment seconds" to $AFTERGLOW_MOMENTS_LOG, on the
 * monotonic clock, when the program's libraries are loaded and as each step of its start-up returns (the
 * window system, the window, its GL context, the audio device, every buffer swap), so that the start-up's
 * time can be told step by step. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void note(const char* moment)
{
    const char* log = getenv("AFTERGLOW_MOMENTS_LOG");
    if (!log)
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[96];
    int length = snprintf(line, sizeof line, "%s %.6f\n", moment, (double)now.tv_sec + now.tv_nsec / 1e9);
    int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
        ssize_t ignored = write(fd, line, (size_t)length);
        (void)ignored;
        close(fd);
    }
}

__attribute__((constructor)) static void loaded(void)
{
    note("loaded");
}

typedef int (*Init)(uint32_t);
typedef void* (*CreateWindow)(const char*, int, int, int, int, uint32_t);
typedef void* (*CreateContext)(void*);
typedef uint32_t (*OpenAudioDevice)(const char*, int, const void*, void*, int);
typedef void (*SwapWindow)(void*);

#define REAL(name, type) \
    static type real; \
    if (!real) \
        real = (type)dlsym(RTLD_NEXT, name)

int SDL_Init(uint32_t flags)
{
    REAL("SDL_Init", Init);
    int result = real(flags);
    note("window-system");
    return result;
}

void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags)
{
    REAL("SDL_CreateWindow", CreateWindow);
    void* window = real(title, x, y, w, h, flags);
    note("window");
    return window;
}

void* SDL_GL_CreateContext(void* window)
{
    REAL("SDL_GL_CreateContext", CreateContext);
    void* context = real(window);
    note("context");
    return context;
}

uint32_t SDL_OpenAudioDevice(const char* device, int capture, const void* wanted, void* obtained, int changes)
{
    REAL("SDL_OpenAudioDevice", OpenAudioDevice);
    uint32_t id = real(device, capture, wanted, obtained, changes);
    note("audio");
    return id;
}

void SDL_GL_SwapWindow(void* window)
{
    REAL("SDL_GL_SwapWindow", SwapWindow);
    real(window);
    note("swap");
}
