// Tracks of your own: any audio file fitted to a part of the demo and encoded as its MP3 entry.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/arena.h"
#include "audio_decode.h"
#include "clock/mp3.h"
#include "clock/music.h"
#include "content.h"
#include "file_io.h"
#include "file_kind.h"
#include "importers.h"
#include "mp3_encode.h"

namespace {

// A clock unit of decoded 16-bit stereo, in sample frames.
constexpr double framesPerClockUnit = bytesPerClockUnit / 4;

struct PartTrack {
    const char* entry;
    const char* title;
    double endUnits;       // the clock value where the part ends
    bool strictlyAbove;    // the track must play past it, not only up to it
    double seconds;        // the track's length: past the end, so that the check passes with room to spare
    int capacity;          // the buffer the track is extracted into
};

const PartTrack parts[2] = {
    {firstTrackEntry, "part one", partOneEnd, false, 63.0, scratchBufferSize},
    {secondTrackEntry, "part two", partTwoEnd, true, 65.0, secondTrackCapacity},
};

// Part one's scene changes, which music made for it can meet.
constexpr double sceneChanges[] = {citySceneStart, morphSceneStart};
// A track that has more to play than its part is faded out over this long up to the part's end; a start
// inside the file fades in over a few milliseconds so that it does not click.
constexpr double fadeOutSeconds = 3.0, fadeInSeconds = 0.01;
// Constant bit rates of MPEG-1 layer III, highest first.
constexpr int bitRates[] = {320, 256, 224, 192, 160, 128, 112, 96, 80, 64, 56, 48, 40, 32};

double unitsToSeconds(double units) { return units * framesPerClockUnit / trackRate; }

std::string grouped(uint64_t value)
{
    std::string digits = std::to_string(value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

bool refuse(const std::string& path, const std::string& why)
{
    std::fprintf(stderr, "afterglow-assets: %s%s%s\n", path.c_str(), path.empty() ? "" : ": ", why.c_str());
    return false;
}

// The frames bytes of a stream of that many sample frames takes at a constant bit rate: 1152 frames to an
// MP3 frame of 144 * rate / 44100 bytes, the encoder's delay and the info frame in front.
double predictedSize(size_t frames, int kbps)
{
    double mp3Frames = std::ceil((double(frames) + 576 + 1152) / 1152) + 1;
    return mp3Frames * 144.0 * kbps * 1000 / trackRate + 1;
}

std::vector<int16_t> toPcm(const std::vector<float>& stereo)
{
    std::vector<int16_t> pcm(stereo.size());
    for (size_t i = 0; i < stereo.size(); ++i)
        pcm[i] = int16_t(std::lround(std::clamp(stereo[i], -1.0f, 1.0f) * 32767.0f));
    return pcm;
}

// The file's bytes, or false with the reason printed when they cannot be read or are not audio.
bool readAudioFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::string error;
    if (!readWholeFile(path, bytes, error))
        return refuse("", error);
    FileFormat sniffed = sniffFormat(bytes.data(), bytes.size());
    if (sniffed.kind != FileKind::unknown && sniffed.kind != FileKind::audio)
        return refuse(path, describedFormat(sniffed) + " of " + sizeText(bytes.size()) +
                                ", not audio (WAV, FLAC, Ogg Vorbis, Opus and MP3 are read)");
    return true;
}

}  // namespace

bool importSample(const std::string& inPath, const std::string& outPath, std::vector<uint8_t>* into)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readAudioFile(inPath, bytes))
        return false;
    DecodedAudio audio;
    if (!decodeAudio(bytes.data(), bytes.size(), 0, maxSampleSeconds, effectRate, audio, error))
        return refuse(inPath, error);
    std::vector<float> mono(audio.stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (audio.stereo[i * 2] + audio.stereo[i * 2 + 1]);
    bool cut = audio.source.seconds > maxSampleSeconds;
    if (cut) {
        // The last tenth of a second fades out, so that the cut does not click.
        size_t fade = std::min(mono.size(), size_t(effectRate / 10));
        for (size_t i = 0; i < fade; ++i)
            mono[mono.size() - fade + i] *= 1 - float(i + 1) / float(fade);
    }
    std::vector<uint8_t> wav = encodeWav(mono, 16);
    if (!deliverImport(outPath, wav, into, error))
        return refuse("", error);
    std::printf("%s: %.2f s of 16-bit mono at %d Hz, %s bytes, from %s (%s)%s\n", outPath.c_str(),
                double(mono.size()) / effectRate, effectRate, grouped(wav.size()).c_str(), inPath.c_str(),
                describeSource(audio.source).c_str(), cut ? ", cut with a fade" : "");
    return true;
}

bool importTrack(const std::string& inPath, const std::string& outPath, const TrackImportOptions& options,
                 std::vector<uint8_t>* into)
{
    const PartTrack& part = parts[options.part == 2 ? 1 : 0];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readAudioFile(inPath, bytes))
        return false;

    // What the track plays of the file: up to the part's end, where a longer file is faded out.
    const double endSeconds = unitsToSeconds(part.endUnits);
    DecodedAudio audio;
    if (!decodeAudio(bytes.data(), bytes.size(), options.start, endSeconds, trackRate, audio, error))
        return refuse(inPath, error);
    size_t totalFrames = size_t(part.seconds * trackRate), endFrame = size_t(std::floor(endSeconds * trackRate));
    std::vector<float>& stereo = audio.stereo;
    size_t sourceFrames = stereo.size() / 2;
    double remaining = audio.source.seconds - options.start;
    bool faded = remaining > endSeconds;
    if (faded) {
        size_t fadeFrames = size_t(fadeOutSeconds * trackRate), from = endFrame - fadeFrames;
        for (size_t i = from; i < std::min(sourceFrames, endFrame); ++i) {
            // A raised cosine from full to silence.
            float gain = 0.5f * (1 + std::cos(3.14159265f * float(i - from) / float(fadeFrames)));
            stereo[i * 2] *= gain;
            stereo[i * 2 + 1] *= gain;
        }
        stereo.resize(std::min(sourceFrames, endFrame) * 2);
    }
    if (options.start > 0)
        for (size_t i = 0; i < std::min(sourceFrames, size_t(fadeInSeconds * trackRate)); ++i) {
            float gain = float(i) / float(fadeInSeconds * trackRate);
            stereo[i * 2] *= gain;
            stereo[i * 2 + 1] *= gain;
        }
    size_t played = std::min(stereo.size() / 2, totalFrames);
    stereo.resize(totalFrames * 2, 0.0f);
    std::vector<int16_t> pcm = toPcm(stereo);

    // The highest constant bit rate whose stream fits the part's buffer.
    std::vector<uint8_t> mp3;
    int kbps = 0;
    for (int rate : bitRates) {
        if (predictedSize(totalFrames, rate) > part.capacity)
            continue;
        mp3 = encodeMp3(pcm, trackRate, rate);
        if (mp3.size() <= size_t(part.capacity)) {
            kbps = rate;
            break;
        }
    }
    if (kbps == 0)
        return refuse(outPath, "no bit rate makes the track fit " + grouped(uint64_t(part.capacity)) + " bytes");

    // The length as the pack check and the demo measure it, from the decoded stream.
    Mp3Info info;
    if (!probeMp3(mp3.data(), mp3.size(), info))
        return refuse(outPath, "the encoded track does not decode");
    double units = double(info.decodedBytes) / bytesPerClockUnit;
    if (part.strictlyAbove ? !(units > part.endUnits) : !(units >= part.endUnits))
        return refuse(outPath, "the encoded track plays only " + std::to_string(units) + " clock units");
    if (!deliverImport(outPath, mp3, into, error))
        return refuse("", error);

    std::printf("%s: %s track, %.2f s (%.1f clock units; %s ends at %.0f), %d kbit/s, %s of %s bytes\n",
                outPath.c_str(), part.title, double(info.decodedBytes) / 4 / trackRate, units, part.title,
                part.endUnits, kbps, grouped(mp3.size()).c_str(), grouped(uint64_t(part.capacity)).c_str());
    double playedSeconds = double(played) / trackRate;
    std::printf("%s: %s; plays %.2f s to %.2f s of it", inPath.c_str(), describeSource(audio.source).c_str(),
                options.start, options.start + playedSeconds);
    if (faded)
        std::printf(", fading out from %.2f s", options.start + endSeconds - fadeOutSeconds);
    if (played < totalFrames)
        std::printf(", then %.2f s of silence", double(totalFrames - played) / trackRate);
    std::printf("\n");
    if (options.part != 2) {
        std::printf("%s: part one's scenes change at ", outPath.c_str());
        for (size_t i = 0; i < std::size(sceneChanges); ++i)
            std::printf("%s%.2f s", i ? " and " : "", unitsToSeconds(sceneChanges[i]));
        std::printf(" of the track (");
        for (size_t i = 0; i < std::size(sceneChanges); ++i)
            std::printf("%s%.2f s", i ? " and " : "", options.start + unitsToSeconds(sceneChanges[i]));
        std::printf(" into %s); the part ends at %.2f s\n", inPath.c_str(), endSeconds);
    }
    return true;
}
