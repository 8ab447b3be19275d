/*
 * Walks the chunks from byte 12 and decides at the first data chunk; whatever follows it, and the
 * RIFF header's own size field, goes unread.
 */
#include "wav_check.h"

#include <cstring>

static uint32_t readLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool isCompleteWavFile(const uint8_t* data, uint32_t length)
{
    if (!data || length < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    bool format = false;
    uint32_t at = 12;
    // at never exceeds length, so this subtraction cannot wrap.
    while (length - at >= 8) {
        const uint8_t* chunk = data + at;
        uint32_t size = readLittle32(chunk + 4);
        if (size > length - at - 8)
            return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
            format = true;
        else if (std::memcmp(chunk, "data", 4) == 0)
            return format;
        // Chunks are padded to an even size.
        uint64_t next = uint64_t(at) + 8 + size + (size & 1);
        // A missing pad byte is refused too: size 1 at 12 needs length 22.
        if (next > length)
            return false;
        at = uint32_t(next);
    }
    return false;
}
