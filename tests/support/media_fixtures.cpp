/*
 * Produces encoded media for decoder tests: a JPEG from an RGB pattern, and an MP3 from a computed
 * sine. The two functions share no state. Each sets up its encoder, feeds it raw data from memory,
 * finishes the stream and returns the encoded bytes cut to their real length.
 */
#include "media_fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <lame/lame.h>

std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rgb, int width, int height, JpegOptions options)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard libjpeg handler prints the message and exits the process on a fatal error, so
    // no call below has a result to check.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = options.greyscale ? 1 : 3;
    info.in_color_space = options.greyscale ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality and progression come
    // after because they override defaults.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // Sized for RGB; a greyscale row fills only its first width bytes.
    std::vector<uint8_t> row(size_t(width) * 3);
    while (info.next_scanline < info.image_height) {
        const uint8_t* source = &rgb[size_t(info.next_scanline) * width * 3];
        if (options.greyscale)
            for (int x = 0; x < width; ++x)
                row[size_t(x)] = source[x * 3];
        else
            std::copy(source, source + size_t(width) * 3, row.begin());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + outSize);
    // jpeg_mem_dest allocates this buffer with malloc and leaves it to the caller, so it is freed
    // once the vector holds a copy.
    std::free(out);
    return bytes;
}

std::vector<uint8_t> encodeMp3(int rate, int channels, double seconds)
{
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 64);
    lame_set_quality(lame, 9);  // fastest; the tests look at lengths and rates, not fidelity
    lame_set_bWriteVbrTag(lame, 0);
    // Settings take effect here, so all of them come before this call and encoding comes after it.
    if (lame_init_params(lame) < 0) {
        std::fprintf(stderr, "LAME refuses %d Hz, %d channels\n", rate, channels);
        std::abort();
    }
    int frames = int(seconds * rate);
    std::vector<short> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        left[size_t(i)] = right[size_t(i)] = short(3000 * std::sin(2 * M_PI * 440 * i / rate));
    // LAME's worst case for one call is 1.25 bytes a sample plus 7200; doubling it leaves room for
    // the flush. One second at 44100 Hz gives 62325, doubled to 124650.
    std::vector<uint8_t> mp3(size_t(1.25 * frames + 7200) * 2);
    int used = lame_encode_buffer(lame, left.data(), right.data(), frames, mp3.data(), int(mp3.size()));
    // The flush appends the frames LAME still holds back, so it writes behind the bytes already
    // used.
    used += lame_encode_flush(lame, mp3.data() + used, int(mp3.size()) - used);
    lame_close(lame);
    mp3.resize(size_t(used));
    return mp3;
}
