// A stand-in for the sound library, built in variants to try the probe on: PROBE_VERSION_TYPE and
// PROBE_VERSION make the version entry, PROBE_NO_VERSION and PROBE_NO_PLAY_SONG leave an entry out.
// PROBE_LOG_PLAYS numbers the samples 1, 2, ... in the order they are loaded and appends "play N" for each
// sample played to the file $AFTERGLOW_SWAP_LOG names, among the swaps that tests count there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifndef PROBE_NO_VERSION
EXPORT PROBE_VERSION_TYPE afterglowSfxVersion()
{
    return PROBE_VERSION;
}
#endif

// The probe test calls this to tell the stand-in's entry from any other.
EXPORT int32_t afterglowSfxInit(int32_t, int32_t, int32_t)
{
    return 41;
}

#ifdef PROBE_LOG_PLAYS
static uint32_t samplesLoaded = 0;

EXPORT int32_t afterglowSfxPlaySample(int32_t, uint32_t sample)
{
    if (const char* log = std::getenv("AFTERGLOW_SWAP_LOG")) {
        int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            char line[32];
            int length = std::snprintf(line, sizeof line, "play %u\n", sample);
            if (write(fd, line, size_t(length)) < 0) {
            }
            close(fd);
        }
    }
    return 0;
}

EXPORT uint32_t afterglowSfxLoadSample(int32_t, const void*, uint32_t, uint32_t)
{
    return ++samplesLoaded;
}
#else
EXPORT int32_t afterglowSfxPlaySample(int32_t, uint32_t)
{
    return -1;
}

EXPORT uint32_t afterglowSfxLoadSample(int32_t, const void*, uint32_t, uint32_t)
{
    return 0;
}
#endif

EXPORT uint32_t afterglowSfxLoadSong(const void*, uint32_t)
{
    return 0;
}

#ifndef PROBE_NO_PLAY_SONG
EXPORT int32_t afterglowSfxPlaySong(uint32_t)
{
    return 0;
}
#endif
