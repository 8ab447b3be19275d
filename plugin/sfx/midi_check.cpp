#include "midi_check.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t bigEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

// Reads the events of one track chunk; false when one runs past its end.
struct TrackReader {
    const uint8_t* at;
    const uint8_t* end;

    bool quantity(uint32_t& value)  // a variable-length quantity of at most four bytes
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at == end)
                return false;
            uint8_t byte = *at++;
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }

    bool skip(uint32_t count)
    {
        if (uint32_t(end - at) < count)
            return false;
        at += count;
        return true;
    }
};

// The track's length in ticks, or -1 when it is malformed.
int64_t trackTicks(const uint8_t* data, uint32_t length)
{
    TrackReader track{data, data + length};
    int64_t ticks = 0;
    uint8_t status = 0;
    while (track.at != track.end) {
        uint32_t delta, size;
        if (!track.quantity(delta))
            return -1;
        ticks += delta;
        if (track.at == track.end)
            return -1;
        uint8_t first = *track.at;
        if (first == 0xFF) {  // meta event: type, length, data; type 0x2F ends the track
            if (!track.skip(1) || track.at == track.end)
                return -1;
            uint8_t type = *track.at++;
            if (!track.quantity(size) || !track.skip(size))
                return -1;
            if (type == 0x2F)
                return ticks;
        } else if (first == 0xF0 || first == 0xF7) {  // system exclusive: length, data
            if (!track.skip(1) || !track.quantity(size) || !track.skip(size))
                return -1;
        } else if (first > 0xF0) {
            return -1;  // system common and real-time messages have no place in a file
        } else {
            if (first & 0x80) {
                status = first;
                track.skip(1);
            } else if (!status) {
                return -1;  // running status with nothing to run on
            }
            uint8_t kind = status & 0xF0;
            if (!track.skip(kind == 0xC0 || kind == 0xD0 ? 1 : 2))
                return -1;
        }
    }
    return ticks;
}

}  // namespace

bool isPlayableMidiFile(const uint8_t* data, uint32_t length)
{
    if (!data || length < 14 || std::memcmp(data, "MThd", 4) != 0)
        return false;
    uint32_t headerLength = bigEndian(data + 4, 4);
    uint32_t tracks = bigEndian(data + 10, 2);
    if (headerLength < 6 || headerLength > length - 8 || tracks == 0 || bigEndian(data + 12, 2) == 0)
        return false;
    uint32_t found = 0;
    int64_t longest = 0;
    for (uint32_t at = 8 + headerLength; found < tracks;) {
        if (length - at < 8)
            return false;
        uint32_t chunkLength = bigEndian(data + at + 4, 4);
        if (chunkLength > length - at - 8)
            return false;
        if (std::memcmp(data + at, "MTrk", 4) == 0) {
            int64_t ticks = trackTicks(data + at + 8, chunkLength);
            if (ticks < 0)
                return false;
            longest = std::max(longest, ticks);
            ++found;
        }
        at += 8 + chunkLength;
    }
    return longest > 0;
}
