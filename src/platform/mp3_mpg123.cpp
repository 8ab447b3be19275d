#include "platform/mp3.h"

#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <sys/types.h>

static mpg123_handle* handleOf(Mp3Decoder& decoder)
{
    return static_cast<mpg123_handle*>(decoder.handle);
}

static mpg123_ssize_t readInput(void* source, void* buffer, size_t count)
{
    Mp3Input* input = static_cast<Mp3Input*>(source);
    size_t left = input->size - input->offset;
    if (count > left)
        count = left;
    std::memcpy(buffer, input->bytes + input->offset, count);
    input->offset += count;
    return static_cast<mpg123_ssize_t>(count);
}

static off_t seekInput(void* source, off_t offset, int whence)
{
    Mp3Input* input = static_cast<Mp3Input*>(source);
    off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off_t(input->offset) : off_t(input->size);
    off_t target = base + offset;
    if (target < 0 || target > off_t(input->size))
        return -1;
    input->offset = size_t(target);
    return target;
}

bool openMp3(Mp3Decoder& decoder, const uint8_t* bytes, size_t size)
{
    decoder = Mp3Decoder{};
    if (!bytes || size == 0)
        return false;
    mpg123_init();  // a no-op in current libmpg123, still required by older ones
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle)
        return false;
    decoder.handle = handle;
    decoder.input = Mp3Input{bytes, size, 0};
    // Damaged or foreign data is refused by the result codes, not by messages on standard error.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Every rate and channel count the stream has, but always 16-bit samples.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_replace_reader_handle(handle, readInput, seekInput, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, &decoder.input) != MPG123_OK ||
        mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_SIGNED_16 ||
        rate <= 0 || (channels != 1 && channels != 2)) {
        closeMp3(decoder);
        return false;
    }
    decoder.format = Mp3Format{int32_t(rate), channels};
    return true;
}

size_t readMp3(Mp3Decoder& decoder, uint8_t* pcm, size_t capacity)
{
    mpg123_handle* handle = handleOf(decoder);
    size_t frameBytes = size_t(decoder.format.channels) * 2;  // SDL's converter takes whole sample frames
    if (frameBytes > 0)
        capacity -= capacity % frameBytes;
    size_t total = 0;
    while (handle && !decoder.ended && total < capacity) {
        size_t done = 0;
        int result = mpg123_read(handle, pcm + total, capacity - total, &done);
        total += done;
        if (result == MPG123_OK && done > 0)
            continue;
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
            if (rate == decoder.format.rate && channels == decoder.format.channels)
                continue;
        }
        // The end, an error it cannot get past, or a format the stream did not start with: no more PCM.
        decoder.ended = true;
    }
    return total;
}

// Opened afresh rather than sought to 0: a seek keeps the synthesis filter's state and the bit reservoir,
// so the first frames would not decode as they did the first time.
bool rewindMp3(Mp3Decoder& decoder)
{
    Mp3Input input = decoder.input;
    closeMp3(decoder);
    return openMp3(decoder, input.bytes, input.size);
}

void closeMp3(Mp3Decoder& decoder)
{
    if (mpg123_handle* handle = handleOf(decoder)) {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
    decoder.handle = nullptr;
}

bool probeMp3(const uint8_t* bytes, size_t size, Mp3Info& info)
{
    info = Mp3Info{};
    Mp3Decoder decoder;
    if (!openMp3(decoder, bytes, size))
        return false;
    mpg123_handle* handle = handleOf(decoder);
    off_t frames = mpg123_scan(handle) == MPG123_OK ? mpg123_length(handle) : off_t(-1);
    info.format = decoder.format;
    closeMp3(decoder);
    if (frames < 0)
        return false;
    info.decodedBytes = uint64_t(frames) * uint64_t(info.format.channels) * 2;
    return true;
}
