#include "audio_decode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <samplerate.h>
#include <sndfile.h>

#include "platform/mp3.h"

namespace {

// Rates a file may state; anything outside is damage, not audio.
constexpr int lowestRate = 1000, highestRate = 768000;
constexpr int mostChannels = 64;
// Decoding to measure a length stops counting here, past three hours of 48 kHz stereo: a few seconds of
// work even for a file that packs long runs of one value into a few bytes.
constexpr size_t longestMeasuredSamples = size_t(1) << 30;
// A length stated beyond a day is no length: a cut Ogg file's is a number read from damage.
constexpr double longestStatedSeconds = 86400;

struct MemoryFile {
    const uint8_t* bytes;
    sf_count_t size, at;
};

sf_count_t memoryLength(void* file) { return static_cast<MemoryFile*>(file)->size; }

sf_count_t memorySeek(sf_count_t offset, int whence, void* data)
{
    MemoryFile& file = *static_cast<MemoryFile*>(data);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.at : file.size;
    if (offset < -base || offset > file.size - base)
        return -1;
    file.at = base + offset;
    return file.at;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* data)
{
    MemoryFile& file = *static_cast<MemoryFile*>(data);
    sf_count_t n = std::clamp<sf_count_t>(count, 0, file.size - file.at);
    std::memcpy(out, file.bytes + file.at, size_t(n));
    file.at += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t memoryTell(void* data) { return static_cast<MemoryFile*>(data)->at; }

std::string formatName(int format)
{
    int major = format & SF_FORMAT_TYPEMASK, minor = format & SF_FORMAT_SUBMASK;
    switch (major) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
        return "WAV";
    case SF_FORMAT_FLAC:
        return "FLAC";
    case SF_FORMAT_OGG:
        return minor == SF_FORMAT_OPUS ? "Ogg Opus" : minor == SF_FORMAT_VORBIS ? "Ogg Vorbis" : "Ogg";
    case SF_FORMAT_AIFF:
        return "AIFF";
    case SF_FORMAT_MPEG:
        return "MP3";
    default:
        break;
    }
    SF_FORMAT_INFO info{};
    info.format = major;
    return sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name ? info.name : "audio";
}

// How much of each channel goes to the left and to the right: by the file's channel map where it has one,
// else mono to both, and the first two channels as left and right with any others shared by both.
void channelGains(SNDFILE* file, int channels, std::vector<float>& left, std::vector<float>& right)
{
    left.assign(size_t(channels), 0);
    right.assign(size_t(channels), 0);
    std::vector<int> map(size_t(channels), SF_CHANNEL_MAP_INVALID);
    bool mapped = file && sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(), int(sizeof(int) * map.size())) == SF_TRUE;
    const float half = 0.7071f;
    for (int c = 0; c < channels; ++c) {
        size_t k = size_t(c);
        int role = mapped ? map[k] : SF_CHANNEL_MAP_INVALID;
        switch (role) {
        case SF_CHANNEL_MAP_LEFT:
        case SF_CHANNEL_MAP_FRONT_LEFT:
        case SF_CHANNEL_MAP_REAR_LEFT:
        case SF_CHANNEL_MAP_SIDE_LEFT:
        case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
            left[k] = role == SF_CHANNEL_MAP_LEFT || role == SF_CHANNEL_MAP_FRONT_LEFT ? 1 : half;
            break;
        case SF_CHANNEL_MAP_RIGHT:
        case SF_CHANNEL_MAP_FRONT_RIGHT:
        case SF_CHANNEL_MAP_REAR_RIGHT:
        case SF_CHANNEL_MAP_SIDE_RIGHT:
        case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
            right[k] = role == SF_CHANNEL_MAP_RIGHT || role == SF_CHANNEL_MAP_FRONT_RIGHT ? 1 : half;
            break;
        case SF_CHANNEL_MAP_LFE:
            break;
        case SF_CHANNEL_MAP_INVALID:
            if (channels == 1)
                left[k] = right[k] = 1;
            else if (c < 2)
                (c == 0 ? left : right)[k] = 1;
            else
                left[k] = right[k] = half;
            break;
        default:   // mono, centre and the like: both sides
            left[k] = right[k] = channels == 1 ? 1 : half;
            break;
        }
    }
    // Channels summed into one side are scaled back so that the sum cannot exceed full scale.
    float leftSum = 0, rightSum = 0;
    for (int c = 0; c < channels; ++c)
        leftSum += left[size_t(c)], rightSum += right[size_t(c)];
    for (int c = 0; c < channels; ++c) {
        if (leftSum > 1)
            left[size_t(c)] /= leftSum;
        if (rightSum > 1)
            right[size_t(c)] /= rightSum;
    }
}

void mixToStereo(const std::vector<float>& frames, int channels, const std::vector<float>& left,
                 const std::vector<float>& right, std::vector<float>& stereo)
{
    // Channel by channel over the whole run: each output sample still sums its channels in their order.
    size_t count = frames.size() / size_t(channels);
    stereo.assign(count * 2, 0.0f);
    if (count == 0)
        return;
    for (size_t c = 0; c < size_t(channels); ++c) {
        const float* in = frames.data() + c;
        float* out = stereo.data();
        const float l = left[c], r = right[c];
        for (size_t i = 0; i < count; ++i, in += channels, out += 2) {
            out[0] += *in * l;
            out[1] += *in * r;
        }
    }
}

bool decodeWithSndfile(const uint8_t* bytes, size_t size, double start, double maxSeconds, AudioSource& source,
                       std::vector<float>& stereo, std::string& error)
{
    MemoryFile memory{bytes, sf_count_t(size), 0};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!file) {
        error = std::string("not a readable audio file (") + sf_strerror(nullptr) + ")";
        return false;
    }
    if (info.samplerate < lowestRate || info.samplerate > highestRate || info.channels < 1 ||
        info.channels > mostChannels) {
        error = formatName(info.format) + " that gives " + std::to_string(info.samplerate) + " Hz and " +
                std::to_string(info.channels) + " channels, which no audio has";
        sf_close(file);
        return false;
    }
    // Scaled floats: integer formats come as -1..1, and floating-point files are kept as they are, their
    // peaks clipped only at the end.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    // The whole file is decoded from its first frame: those before the start are passed over and those after
    // the wanted ones only counted, so that the length is what the file holds. libsndfile takes an Ogg
    // file's length from its last page, which a cut file does not have, and a FLAC file's from its header.
    const size_t channels = size_t(info.channels), first = size_t(start * info.samplerate);
    const size_t wanted = size_t(std::ceil(maxSeconds * info.samplerate));
    const size_t mostFrames = longestMeasuredSamples / channels;
    constexpr size_t blockFrames = 8192;
    std::vector<float> frames, block(channels * blockFrames);
    size_t decoded = 0;
    while (decoded < mostFrames) {
        sf_count_t n = sf_readf_float(file, block.data(), sf_count_t(blockFrames));
        if (n <= 0)
            break;
        size_t from = std::max(decoded, first), to = std::min(decoded + size_t(n), first + wanted);
        if (from < to)
            frames.insert(frames.end(), block.begin() + std::ptrdiff_t((from - decoded) * channels),
                          block.begin() + std::ptrdiff_t((to - decoded) * channels));
        decoded += size_t(n);
    }
    source = {formatName(info.format), info.samplerate, info.channels, double(decoded) / info.samplerate, 0,
              decoded >= mostFrames};
    // A few milliseconds short is an encoder's rounding, not a cut.
    if (info.frames > 0 && size_t(info.frames) > decoded + size_t(info.samplerate / 100) && !source.atLeast)
        source.statedSeconds = double(info.frames) / info.samplerate;
    // Floating-point files can hold infinities and NaNs, which would poison the resampler and the
    // conversion to 16 bits; they are silence here. Finite samples far beyond full scale (a damaged file's
    // 1e38) would overflow to infinity when mixed and resampled: they are held to a thousand times full
    // scale, above any over a real file has, and clipped at the end like the rest.
    constexpr float largestSample = 1000;
    for (float& sample : frames)
        sample = std::isfinite(sample) ? std::clamp(sample, -largestSample, largestSample) : 0;
    std::vector<float> left, right;
    channelGains(file, info.channels, left, right);
    sf_close(file);
    mixToStereo(frames, info.channels, left, right, stereo);
    return true;
}

bool decodeWithMp3(const uint8_t* bytes, size_t size, double start, double maxSeconds, AudioSource& source,
                   std::vector<float>& stereo, std::string& error)
{
    Mp3Info info;
    Mp3Decoder decoder;
    if (!probeMp3(bytes, size, info) || !openMp3(decoder, bytes, size)) {
        error = "not a readable MP3";
        return false;
    }
    int channels = decoder.format.channels;
    source = {"MP3", decoder.format.rate, channels,
              double(info.decodedBytes) / double(bytesPerSecond(decoder.format))};
    size_t first = size_t(start * decoder.format.rate), wanted = size_t(std::ceil(maxSeconds * decoder.format.rate));
    std::vector<int16_t> pcm(size_t(channels) * 8192);
    std::vector<float> frames;
    size_t skip = first * size_t(channels);  // samples before the start, still to pass over
    while (frames.size() / size_t(channels) < wanted) {
        size_t got = readMp3(decoder, reinterpret_cast<uint8_t*>(pcm.data()), pcm.size() * 2) / 2;
        if (got == 0)
            break;
        size_t passed = std::min(skip, got), at = frames.size();
        skip -= passed;
        frames.resize(at + got - passed);
        for (size_t i = passed; i < got; ++i)
            frames[at + i - passed] = pcm[i] / 32768.0f;
    }
    closeMp3(decoder);
    frames.resize(std::min(frames.size(), wanted * size_t(channels)));
    std::vector<float> left, right;
    channelGains(nullptr, channels, left, right);
    mixToStereo(frames, channels, left, right, stereo);
    return true;
}

bool isMp3(const uint8_t* bytes, size_t size)
{
    if (size >= 3 && std::memcmp(bytes, "ID3", 3) == 0)
        return true;
    return size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

bool resample(std::vector<float>& stereo, int fromRate, int toRate, std::string& error)
{
    if (fromRate == toRate || stereo.empty())
        return true;
    double ratio = double(toRate) / fromRate;
    std::vector<float> out(size_t(double(stereo.size() / 2) * ratio + 64) * 2);
    SRC_DATA data{};
    data.data_in = stereo.data();
    data.input_frames = long(stereo.size() / 2);
    data.data_out = out.data();
    data.output_frames = long(out.size() / 2);
    data.src_ratio = ratio;
    data.end_of_input = 1;
    // The medium sinc converter: 97 dB of signal to noise and a passband to 90% of the lower Nyquist
    // frequency (19.8 kHz at 44.1 kHz), above what the MP3 encoder keeps at its bit rates, in a tenth of the
    // time of the best one.
    int result = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 2);
    if (result != 0) {
        error = std::string("cannot resample: ") + src_strerror(result);
        return false;
    }
    out.resize(size_t(data.output_frames_gen) * 2);
    stereo = std::move(out);
    return true;
}

}  // namespace

std::string describeSource(const AudioSource& source)
{
    char length[80];
    int used = std::snprintf(length, sizeof length, "%.2f s%s", source.seconds, source.atLeast ? " or more" : "");
    if (source.statedSeconds > longestStatedSeconds)
        std::snprintf(length + used, sizeof length - size_t(used), ", cut short");
    else if (source.statedSeconds > 0)
        std::snprintf(length + used, sizeof length - size_t(used), ", cut short of the %.2f s it states",
                      source.statedSeconds);
    return source.format + ", " + std::to_string(source.rate) + " Hz, " + std::to_string(source.channels) +
           (source.channels == 1 ? " channel, " : " channels, ") + length;
}

bool decodeAudio(const uint8_t* bytes, size_t size, double startSeconds, double maxSeconds, int rate,
                 DecodedAudio& audio, std::string& error)
{
    audio = DecodedAudio{};
    std::vector<float> stereo;
    bool decoded = isMp3(bytes, size) ? decodeWithMp3(bytes, size, startSeconds, maxSeconds, audio.source, stereo, error)
                                      : decodeWithSndfile(bytes, size, startSeconds, maxSeconds, audio.source, stereo, error);
    if (!decoded)
        return false;
    std::string what = describeSource(audio.source);
    if (audio.source.seconds <= 0 || (stereo.empty() && startSeconds <= 0)) {
        error = what + ": it holds no samples";
        return false;
    }
    if (stereo.empty()) {
        char text[80];
        std::snprintf(text, sizeof text, ": the start at %.2f s lies past its end", startSeconds);
        error = what + text;
        return false;
    }
    if (!resample(stereo, audio.source.rate, rate, error))
        return false;
    // A frame or two at a far higher rate can come to no frame at all.
    if (stereo.empty()) {
        error = what + ": it holds too few samples to make one at " + std::to_string(rate) + " Hz";
        return false;
    }
    audio.stereo = std::move(stereo);
    return true;
}
