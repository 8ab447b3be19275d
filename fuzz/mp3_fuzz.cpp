// Any bytes as an MP3 entry. The decoder either refuses them or gives whole sample frames to its end, and
// the same PCM again after a rewind; a stream of the real audio layer exists exactly when the decoder takes
// the bytes, and mixed as the device would mix it, its position only grows, never passes the PCM there is,
// and reaches all of it at the device's own rate.
#include "platform/audio.h"
#include "platform/audio_sdl.h"
#include "platform/mp3.h"

#include "fuzz_support.h"

#include <cstdlib>
#include <vector>

// Far more PCM than a fuzz input can hold; it only bounds the work on a decoder that never ends.
constexpr uint64_t mostPcm = 64u << 20;

// Decodes to the end into pcm, kept from one input to the next; whole sample frames in every read.
static void decodeAll(Mp3Decoder& decoder, std::vector<uint8_t>& pcm)
{
    static uint8_t block[4608 * 2 + 6];  // not a multiple of either frame size
    pcm.clear();
    size_t frameBytes = size_t(decoder.format.channels) * 2;
    while (pcm.size() < mostPcm) {
        size_t got = readMp3(decoder, block, sizeof block);
        if (got == 0)
            break;
        fuzzRequire(got <= sizeof block && got % frameBytes == 0, "readMp3 gave a part of a sample frame");
        pcm.insert(pcm.end(), block, block + got);
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL would take SIGINT and SIGTERM for itself, and an interrupted campaign would run on.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    openAudioOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mp3Decoder decoder;
    bool opened = openMp3(decoder, data, size);
    static std::vector<uint8_t> first, again;
    first.clear();
    Mp3Format format = decoder.format;
    if (opened) {
        fuzzRequire(format.rate > 0 && (format.channels == 1 || format.channels == 2), "an impossible format");
        decodeAll(decoder, first);
        fuzzRequire(rewindMp3(decoder), "a stream that opened once cannot be rewound");
        decodeAll(decoder, again);
        fuzzRequire(again == first, "a rewind decodes other PCM");
        closeMp3(decoder);
    }
    Mp3Info info;
    probeMp3(data, size, info);

    AudioStream stream = createAudioStream(data, uint32_t(size));
    fuzzRequire((stream != 0) == opened, "the audio layer and the decoder disagree about the bytes");
    if (stream == 0)
        return 0;
    int32_t deviceRate = 0, deviceChannels = 0;
    audioOutputFormat(&deviceRate, &deviceChannels);
    playAudioStream(stream);
    static uint8_t block[4096];
    uint32_t last = 0;
    // The position is bounded by the PCM and grows with every block until the stream has run out.
    for (bool firstBlock = true;; firstBlock = false) {
        mixAudioOutput(block, sizeof block);
        uint32_t position = audioStreamPosition(stream);
        fuzzRequire(position >= last, "the position went back");
        fuzzRequire(position <= first.size(), "the position passed the PCM decoded");
        if (!firstBlock && position == last)
            break;
        last = position;
    }
    if (format.rate == deviceRate)
        fuzzRequire(last == first.size(), "played to its end, the stream's position is not all of its PCM");
    freeAudioStream(stream);
    fuzzRequire(audioStreamPosition(stream) == 0xFFFFFFFFu, "a freed stream still gives a position");
    return 0;
}
