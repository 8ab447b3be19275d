// Reading the archive image: the plain reads that the entry walk uses, the packed bytes of one entry for
// the decompressor and the copy of a stored entry.
#include "archive/reader.h"

#include "assets/pack.h"

#include <cstring>

int32_t readPosition = 0;
uint32_t remainingPacked = 0;

uint32_t packRead(uint8_t* buffer, uint32_t count)
{
    // A position before the start reads nothing as well: the walk can move it back, never into memory
    // that is not the image's.
    if (readPosition < 0 || static_cast<uint32_t>(readPosition) >= packSize)
        count = 0;
    else if (count > packSize - static_cast<uint32_t>(readPosition))
        count = packSize - static_cast<uint32_t>(readPosition);
    if (count > 0)
        std::memcpy(buffer, packImage + readPosition, count);
    readPosition = static_cast<int32_t>(static_cast<uint32_t>(readPosition) + count);
    return count;
}

void packSeek(int32_t offset, int mode)
{
    if (mode == 0)
        readPosition = offset;
    else if (mode == 1)
        readPosition = static_cast<int32_t>(static_cast<uint32_t>(readPosition) + static_cast<uint32_t>(offset));
}

int32_t packTell()
{
    return readPosition;
}

uint32_t readPacked(uint8_t* buffer, uint32_t count)
{
    if (count == 0)
        return 0;
    if (count > remainingPacked)
        count = remainingPacked;
    if (archiveHandle == 0)
        return 0;
    uint32_t n = packRead(buffer, count);
    remainingPacked -= n;
    return n;
}

// The copy is bounded by unpackedSize, packedSize and the image's end, whichever comes first.
void extractStored()
{
    *sizeResult = readPacked(destination, fileHeader.unpackedSize);
}
