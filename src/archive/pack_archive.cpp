// The demo's data pack as the one process-wide archive, with the decoder that every extraction from it
// uses, so that the start-ups and the loaders extract by name alone.
#include "archive/archive.h"
#include "archive/decoder.h"

static Archive pack{};
static DecoderState packDecoder{};

void usePackArchive(const Archive& archive, uint8_t* window)
{
    pack = archive;
    packDecoder.window = window;
}

Archive packArchive()
{
    return pack;
}

uint32_t extractEntry(const char* name, uint8_t* destination, uint32_t capacity)
{
    return extractEntry(pack, packDecoder, name, destination, capacity);
}
