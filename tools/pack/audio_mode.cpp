/*
 * Finds the sample format of a WAV entry by walking its RIFF chunks, and derives from it the
 * interleavings worth trying. The second function then feeds bytes to the predictor, one lane
 * after another, and collects the deltas. Its state and starting lane come from the caller, so
 * content can be coded in several pieces.
 */
#include "audio_mode.h"

#include <cstring>

static uint32_t read16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

static uint32_t read32(const uint8_t* p)
{
    return read16(p) | read16(p + 2) << 16;
}

std::vector<uint32_t> audioChannelChoices(const uint8_t* content, uint32_t size)
{
    if (size < 12 || std::memcmp(content, "RIFF", 4) != 0 || std::memcmp(content + 8, "WAVE", 4) != 0)
        return {};
    constexpr uint32_t formatPcm = 1, formatExtensible = 0xFFFE;
    uint32_t channels = 0, bits = 0;
    bool pcm = false, data = false;
    for (uint32_t at = 12; at + 8 <= size;) {
        uint32_t chunkSize = read32(content + at + 4);
        const uint8_t* body = content + at + 8;
        if (std::memcmp(content + at, "fmt ", 4) == 0 && chunkSize >= 16 && at + 8 + 16 <= size) {
            uint32_t tag = read16(body);
            pcm = tag == formatPcm || tag == formatExtensible;
            channels = read16(body + 2);
            bits = read16(body + 14);
        } else if (std::memcmp(content + at, "data", 4) == 0) {
            data = true;
            break;
        }
        // Compared by subtraction because at + 8 <= size holds here, while adding a huge chunkSize
        // to at could wrap around.
        if (chunkSize > size - at - 8)
            break;
        // Chunks are padded to even length: a 5-byte body at 12 puts the next header at 26.
        at += 8 + chunkSize + (chunkSize & 1);
    }
    if (!pcm || !data || channels < 1 || channels > 4 || (bits != 8 && bits != 16))
        return {};
    uint32_t sampleBytes = bits / 8;
    std::vector<uint32_t> choices;
    // 16-bit stereo gives 4 and then 2, while 16-bit with four channels gives only 2.
    if (channels * sampleBytes <= 4)
        choices.push_back(channels * sampleBytes);
    if (sampleBytes > 1 && channels > 1)
        choices.push_back(sampleBytes);
    return choices;
}

void audioDeltas(AudioState& state, const uint8_t* bytes, uint32_t size, uint32_t channels, uint32_t firstChannel,
                 std::vector<uint8_t>& deltas)
{
    uint32_t channel = firstChannel;
    for (uint32_t i = 0; i < size; ++i) {
        deltas.push_back(audioDelta(state, channel, bytes[i]));
        if (++channel == channels)
            channel = 0;
    }
}
