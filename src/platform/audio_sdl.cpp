// The real program's audio layer: one SDL2 output device, fed from its callback by MP3 streams that
// libmpg123 decodes from memory as they play. SDL's audio stream converts each stream's own rate and
// channels to the device's, while the position still counts bytes of the stream's own format.
#include "platform/audio.h"
#include "platform/audio_sdl.h"

#include "platform/mp3.h"
#include "shell/shell.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>

struct StreamSlot {
    std::atomic<AudioStream> handle{0};  // 0: the slot is free
    Mp3Decoder decoder;
    SDL_AudioStream* converter = nullptr;
    // Owned by the callback while the device runs; the main thread changes them under the device lock.
    bool playing = false;
    bool flushed = false;       // the decoder has ended and the converter holds the last of it
    uint64_t decodedBytes = 0;  // PCM of the stream's own format handed to the converter
    uint64_t outputFrames = 0;  // device sample frames the stream has filled since its start
    std::atomic<uint32_t> position{0};
};

constexpr AudioStream slotBits = 3;
constexpr int slotCount = 1 << slotBits;

static StreamSlot slots[slotCount];
static SDL_AudioDeviceID device = 0;
static SDL_AudioSpec deviceSpec;
static AudioStream nextSerial = 1;

// Callback work buffers, sized for the largest block SDL is asked for.
static uint8_t decodeBuffer[16384];
static int16_t mixBuffer[8192];

static StreamSlot* findSlot(AudioStream stream)
{
    StreamSlot& slot = slots[stream & (slotCount - 1)];
    return stream != 0 && slot.handle.load(std::memory_order_relaxed) == stream ? &slot : nullptr;
}

// Bytes of the stream's own PCM that the frames delivered so far stand for, never past what was decoded.
static void updatePosition(StreamSlot& slot)
{
    const Mp3Format& format = slot.decoder.format;
    uint64_t sourceFrames = slot.outputFrames * uint64_t(format.rate) / uint64_t(deviceSpec.freq);
    uint64_t bytes = sourceFrames * uint64_t(format.channels) * 2;
    if (bytes > slot.decodedBytes)
        bytes = slot.decodedBytes;
    slot.position.store(uint32_t(bytes), std::memory_order_relaxed);  // wraps as a 32-bit count does
}

// Adds up to length bytes of the stream to out; returns the bytes it had.
static int mixStream(StreamSlot& slot, int16_t* out, int length)
{
    int done = 0;
    while (done < length) {
        int wanted = length - done;
        if (wanted > int(sizeof mixBuffer))
            wanted = int(sizeof mixBuffer);
        if (!slot.flushed && SDL_AudioStreamAvailable(slot.converter) < wanted) {
            size_t decoded = readMp3(slot.decoder, decodeBuffer, sizeof decodeBuffer);
            if (decoded > 0) {
                SDL_AudioStreamPut(slot.converter, decodeBuffer, int(decoded));
                slot.decodedBytes += decoded;
            } else {
                SDL_AudioStreamFlush(slot.converter);
                slot.flushed = true;
            }
            continue;
        }
        int got = SDL_AudioStreamGet(slot.converter, mixBuffer, wanted);
        if (got <= 0)
            break;
        // SDL's own mix at full volume: the sum of the two, held to the 16-bit range.
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out + done / 2), reinterpret_cast<const Uint8*>(mixBuffer),
                           AUDIO_S16SYS, Uint32(got), SDL_MIX_MAXVOLUME);
        done += got;
    }
    return done;
}

static void fillOutput(void*, Uint8* out, int length)
{
    SDL_memset(out, 0, size_t(length));  // silence of signed 16-bit samples
    int frameBytes = deviceSpec.channels * 2;
    for (StreamSlot& slot : slots) {
        if (slot.handle.load(std::memory_order_relaxed) == 0 || !slot.playing)
            continue;
        int got = mixStream(slot, reinterpret_cast<int16_t*>(out), length);
        slot.outputFrames += uint64_t(got / frameBytes);
        updatePosition(slot);
    }
}

void mixAudioOutput(uint8_t* out, int length)
{
    fillOutput(nullptr, out, length);
}

void audioOutputFormat(int32_t* rate, int32_t* channels)
{
    *rate = device != 0 ? deviceSpec.freq : 0;
    *channels = device != 0 ? deviceSpec.channels : 0;
}

static bool openDevice(const char** why)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = fillOutput;
    // Any rate and channel count the device prefers: each stream is converted to it anyway.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &deviceSpec,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0) {
        *why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void openAudioOutput()
{
    if (device != 0)
        return;
    const char* why = "";
    if (openDevice(&why))
        return;
    // Without a sound card the demo still has to run its timeline at real-time speed: SDL's dummy driver
    // consumes the streams paced like a device, in silence.
    std::fprintf(stderr, "%s: no audio output (%s); the music runs silently\n", programName, why);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (!openDevice(&why))
        std::fprintf(stderr, "%s: no silent audio output either (%s)\n", programName, why);
}

AudioStream createAudioStream(const uint8_t* bytes, uint32_t size)
{
    if (device == 0)
        return 0;
    StreamSlot* slot = nullptr;
    int index = 0;
    for (; index < slotCount && !slot; ++index)
        if (slots[index].handle.load(std::memory_order_relaxed) == 0)
            slot = &slots[index];
    if (!slot || !openMp3(slot->decoder, bytes, size))
        return 0;
    const Mp3Format& format = slot->decoder.format;
    slot->converter = SDL_NewAudioStream(AUDIO_S16SYS, Uint8(format.channels), format.rate, deviceSpec.format,
                                         deviceSpec.channels, deviceSpec.freq);
    if (!slot->converter) {
        closeMp3(slot->decoder);
        return 0;
    }
    AudioStream stream = (nextSerial++ << slotBits) | AudioStream(index - 1);
    SDL_LockAudioDevice(device);
    slot->playing = false;
    slot->position.store(0, std::memory_order_relaxed);
    slot->handle.store(stream, std::memory_order_relaxed);
    SDL_UnlockAudioDevice(device);
    return stream;
}

void startAudioOutput()
{
    if (device != 0)
        SDL_PauseAudioDevice(device, 0);
}

void playAudioStream(AudioStream stream)
{
    StreamSlot* slot = findSlot(stream);
    if (!slot)
        return;
    SDL_LockAudioDevice(device);
    rewindMp3(slot->decoder);
    SDL_AudioStreamClear(slot->converter);
    slot->flushed = false;
    slot->decodedBytes = 0;
    slot->outputFrames = 0;
    slot->position.store(0, std::memory_order_relaxed);
    slot->playing = true;
    SDL_UnlockAudioDevice(device);
}

void stopAudioOutput()
{
    if (device != 0)
        SDL_PauseAudioDevice(device, 1);
}

void freeAudioStream(AudioStream stream)
{
    StreamSlot* slot = findSlot(stream);
    if (!slot)
        return;
    SDL_LockAudioDevice(device);
    slot->playing = false;
    slot->handle.store(0, std::memory_order_relaxed);
    SDL_UnlockAudioDevice(device);
    closeMp3(slot->decoder);
    SDL_FreeAudioStream(slot->converter);
    slot->converter = nullptr;
}

uint32_t audioStreamPosition(AudioStream stream)
{
    StreamSlot* slot = findSlot(stream);
    return slot ? slot->position.load(std::memory_order_relaxed) : 0xFFFFFFFFu;
}
