// MP3 decoding from bytes in memory on libmpg123, always to interleaved 16-bit PCM. The decoder reads the
// bytes where they are, so the caller keeps them in place while a decoder is open.
#pragma once

#include <cstddef>
#include <cstdint>

struct Mp3Format {
    int32_t rate = 0;      // sample frames per second
    int32_t channels = 0;  // 1 or 2
};

// Bytes of decoded PCM per second of the track.
inline int32_t bytesPerSecond(Mp3Format format) { return format.rate * format.channels * 2; }

struct Mp3Input {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t offset = 0;
};

struct Mp3Decoder {
    void* handle = nullptr;  // the mpg123 handle; null while closed
    Mp3Input input;          // read by mpg123 through this record's address
    Mp3Format format;        // of the first frame; the whole stream decodes to it
    bool ended = false;      // readMp3 has given the last PCM
};

// Opens a decoder over the bytes and reads the format of the first frame; false when they are not MP3.
// The record must not move while it is open.
bool openMp3(Mp3Decoder& decoder, const uint8_t* bytes, size_t size);
// Decodes up to capacity bytes of whole sample frames into pcm; 0 at the end of the stream. A stream
// that changes its format midway ends there.
size_t readMp3(Mp3Decoder& decoder, uint8_t* pcm, size_t capacity);
bool rewindMp3(Mp3Decoder& decoder);  // back to the first sample, decoding exactly as the first time
void closeMp3(Mp3Decoder& decoder);

struct Mp3Info {
    Mp3Format format;
    uint64_t decodedBytes = 0;  // length of the whole track in bytes of decoded PCM
};

// The format and decoded length of a whole track, by a full scan; false when the bytes are not MP3.
bool probeMp3(const uint8_t* bytes, size_t size, Mp3Info& info);
