/*
 * Encodes interleaved 16-bit stereo into an MP3 held in memory. One LAME encoder carries the state
 * through a fixed order: settings, lame_init_params, the samples in chunks, the flush, and last
 * the info frame, copied over the start of the output.
 */
#include "mp3_encode.h"

#include <algorithm>
#include <cstring>

#include <lame/lame.h>

std::vector<uint8_t> encodeMp3(const std::vector<int16_t>& pcm, int sampleRate, int kilobitsPerSecond)
{
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_brate(lame, kilobitsPerSecond);
    lame_set_quality(lame, 2);
    lame_set_bWriteVbrTag(lame, 1);
    lame_set_write_id3tag_automatic(lame, 0);
    lame_init_params(lame);

    std::vector<uint8_t> out;
    const int chunk = 8192;
    // LAME's worst case for one chunk: 1.25 * 8192 + 7200 = 17440 bytes.
    std::vector<uint8_t> buffer(size_t(1.25 * chunk + 7200));
    // Counts left and right pairs; an odd last sample is left out.
    int total = int(pcm.size() / 2);
    for (int at = 0; at < total; at += chunk) {
        // 20000 pairs go in as 8192, 8192 and 3616.
        int count = std::min(chunk, total - at);
        int written = lame_encode_buffer_interleaved(lame, const_cast<short*>(pcm.data() + size_t(at) * 2), count,
                                                     buffer.data(), int(buffer.size()));
        if (written > 0)
            out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    }
    int written = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
    if (written > 0)
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    // The first frame was reserved for the info frame, which is only complete now.
    std::vector<uint8_t> tag(4096);
    size_t tagSize = lame_get_lametag_frame(lame, tag.data(), tag.size());
    if (tagSize > 0 && tagSize <= out.size())
        std::memcpy(out.data(), tag.data(), tagSize);
    lame_close(lame);
    return out;
}
