// Any bytes as an audio file given to afterglow-assets track or sound: decoded by libsndfile or the MP3
// decoder and resampled. What comes out is whole stereo frames of finite samples, no longer than asked.
#include "audio_decode.h"

#include "fuzz_support.h"

#include <cmath>

// libsndfile leaks the Vorbis state of a damaged Ogg file it refuses; that leak is its own, and only it is
// left out of the leak checks.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const double seconds = 2;
    DecodedAudio audio;
    std::string error;
    if (!decodeAudio(data, size, 0, seconds, trackRate, audio, error)) {
        fuzzRequire(!error.empty(), "a refused file gave no reason");
        return 0;
    }
    fuzzRequire(audio.stereo.size() % 2 == 0 && !audio.stereo.empty(), "not whole stereo frames");
    fuzzRequire(audio.stereo.size() / 2 <= size_t(seconds * trackRate) + 64, "more decoded than asked for");
    for (float sample : audio.stereo)
        fuzzRequire(std::isfinite(sample), "a sample is not finite");
    return 0;
}
