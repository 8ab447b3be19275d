// A stand-in for the sound library, built in variants to try the probe on: PROBE_VERSION_TYPE and
// PROBE_VERSION make the version entry, PROBE_NO_VERSION and PROBE_NO_PLAY_SONG leave an entry out.
#include <cstdint>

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

EXPORT int32_t afterglowSfxPlaySample(int32_t, uint32_t)
{
    return -1;
}

EXPORT uint32_t afterglowSfxLoadSample(int32_t, const void*, uint32_t, uint32_t)
{
    return 0;
}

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
