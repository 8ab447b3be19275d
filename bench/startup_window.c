/* The window's path of afterglow's start-up alone: SDL makes the same full-screen window with the same
 * double-buffered GL context on the same display, clears it and shows it once. bench/startup.py times it
 * from process start, step by step with startup_moments.c preloaded, as it times the program. With
 * --managed it asks for full screen, as a program must where a window manager runs; without, where none
 * runs, the window at the display's size is the full screen. */
#include <SDL.h>
#include <SDL_opengl.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    int managed = argc > 1 && strcmp(argv[1], "--managed") == 0;
    if (argc > 1 && !managed) {
        printf("usage: startup_window [--managed]\n"
               "Makes afterglow's full-screen window and GL context and shows one picture; --managed asks a\n"
               "window manager for full screen.\n");
        return strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fprintf(stderr, "startup_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 1);
    SDL_Rect place = {0, 0, 640, 480};
    SDL_GetDisplayBounds(0, &place);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
    if (managed)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow("afterglow", place.x, place.y, place.w, place.h, flags);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "startup_window: %s\n", SDL_GetError());
        return 1;
    }
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
