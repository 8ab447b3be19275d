#include "assets/pack.h"

uint32_t randomState = 0;

void randomSeed(int32_t seed)
{
    randomState = static_cast<uint32_t>(seed);
}

int32_t randomNext()
{
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int32_t>((randomState >> 16) & 0x7FFF);
}

// Two results make one word, the first in the high half; bits 15 and 31 are therefore always clear.
static uint32_t nextKeystreamWord()
{
    uint32_t high = static_cast<uint32_t>(randomNext());
    uint32_t low = static_cast<uint32_t>(randomNext());
    return high * 65536u + low;
}

void descramblePack(uint8_t* image, uint32_t size)
{
    if (size < 4)
        return;
    uint32_t seed = image[0] | image[1] << 8 | image[2] << 16 | static_cast<uint32_t>(image[3]) << 24;
    randomSeed(static_cast<int32_t>(seed));
    // Offset i takes byte (i mod 4) of the current word, and a new word follows each byte 0: so the first
    // word serves offsets 7 and 8, every later word four offsets in the order of its bytes 1, 2, 3, 0.
    uint32_t word = nextKeystreamWord();
    for (uint32_t i = 7; i < size; ++i) {
        uint32_t k = i % 4;
        image[i] ^= static_cast<uint8_t>(word >> (8 * k));
        if (k == 0)
            word = nextKeystreamWord();
    }
}
