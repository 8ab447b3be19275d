/* Preloaded into afterglow by whole-program tests that act while it loads: with $AFTERGLOW_HOLD_LOADS
 * naming a file, the decoding of every picture wider than 1024 pixels ($AFTERGLOW_HOLD_WIDER_THAN, if set)
 * waits until that file exists. The demo's loading picture, which is small, still shows, and the program
 * then stays inside its loads for as long as the test needs, however fast or slow the machine. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <jpeglib.h>

typedef boolean (*StartDecompress)(j_decompress_ptr info);

boolean jpeg_start_decompress(j_decompress_ptr info)
{
    static StartDecompress real;
    if (!real)
        real = (StartDecompress)dlsym(RTLD_NEXT, "jpeg_start_decompress");
    const char* release = getenv("AFTERGLOW_HOLD_LOADS");
    const char* wider = getenv("AFTERGLOW_HOLD_WIDER_THAN");
    if (release && info->image_width > (wider ? (unsigned)atoi(wider) : 1024u)) {
        struct timespec pause = {0, 10000000};
        while (access(release, F_OK) != 0)
            nanosleep(&pause, NULL);
    }
    return real(info);
}
