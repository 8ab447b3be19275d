// Reading the archive image: the plain reads that the entry walk uses, the packed bytes of one entry for
// the decompressor and the copy of a stored entry.
#include "archive/reader.h"

#include <cstring>

uint32_t packRead(ArchiveReader& reader, uint8_t* buffer, uint32_t count)
{
    // A position before the start reads nothing as well: the walk can move it back, never into memory
    // that is not the image's.
    const uint32_t size = reader.archive.size;
    if (reader.readPosition < 0 || static_cast<uint32_t>(reader.readPosition) >= size)
        count = 0;
    else if (count > size - static_cast<uint32_t>(reader.readPosition))
        count = size - static_cast<uint32_t>(reader.readPosition);
    if (count > 0)
        std::memcpy(buffer, reader.archive.image + reader.readPosition, count);
    reader.readPosition = static_cast<int32_t>(static_cast<uint32_t>(reader.readPosition) + count);
    return count;
}

void packSeek(ArchiveReader& reader, int32_t offset, int mode)
{
    if (mode == 0)
        reader.readPosition = offset;
    else if (mode == 1)
        reader.readPosition =
            static_cast<int32_t>(static_cast<uint32_t>(reader.readPosition) + static_cast<uint32_t>(offset));
}

int32_t packTell(const ArchiveReader& reader)
{
    return reader.readPosition;
}

uint32_t readPacked(ArchiveReader& reader, uint8_t* buffer, uint32_t count)
{
    if (count == 0)
        return 0;
    if (count > reader.remainingPacked)
        count = reader.remainingPacked;
    uint32_t n = packRead(reader, buffer, count);
    reader.remainingPacked -= n;
    return n;
}

// The copy is bounded by unpackedSize, packedSize and the image's end, whichever comes first.
void extractStored(ArchiveReader& reader)
{
    *reader.sizeResult = readPacked(reader, reader.destination, reader.fileHeader.unpackedSize);
}
