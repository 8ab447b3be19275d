// Tracks of your own: any audio file fitted to a part of the demo and encoded as its MP3 entry.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/arena.h"
#include "audio_decode.h"
#include "clock/music.h"
#include "content.h"
#include "importers.h"
#include "mp3_encode.h"
#include "mp3_sizes.h"
#include "platform/mp3.h"
#include "shell/file_io.h"
#include "shell/file_kind.h"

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
    // The bytes the track may take in the default pack, every other entry as it is there: what the fuller
    // of the start-ups' arenas has free, and what the default track takes now. Measured on the built pack
    // (the tool's tests say when the default content has changed it); part one's is below its buffer.
    int64_t defaultRoom;
};

const PartTrack parts[2] = {
    {firstTrackEntry, "part one", partOneEnd, false, 63.0, scratchBufferSize, 2236000},
    {secondTrackEntry, "part two", partTwoEnd, true, 65.0, secondTrackCapacity, 2293000},
};

const PartTrack& partTrack(int part) { return parts[part == 2 ? 1 : 0]; }

// An MP3 of the right kind is taken as it is up to this long past the part's own track; a longer one is
// encoded again, so that it fades out at the part's end instead of being cut there.
constexpr double asItIsSlackSeconds = 2.0;

// Part one's scene changes, which music made for it can meet.
constexpr double sceneChanges[] = {citySceneStart, morphSceneStart};
// A track that has more to play than its part is faded out over this long up to the part's end; a start
// inside the file fades in over a few milliseconds so that it does not click.
constexpr double fadeOutSeconds = 3.0, fadeInSeconds = 0.01;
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

// Why the bytes cannot be the part's track as they are, or "" when they can: an MP3 of 44.1 kHz stereo
// (the rate and layout the demo's clock counts in), long enough for the part and not far longer, that fits
// limit bytes.
std::string notAsItIs(const std::vector<uint8_t>& bytes, const PartTrack& part, int64_t limit)
{
    Mp3Info info;
    if (!probeMp3(bytes.data(), bytes.size(), info))
        return "not a readable MP3";
    if (info.format.rate != trackRate || info.format.channels != 2)
        return "an MP3 of " + std::to_string(info.format.rate) + " Hz and " + std::to_string(info.format.channels) +
               " channels, where the demo's clock counts 44.1 kHz stereo";
    double units = double(info.decodedBytes) / bytesPerClockUnit;
    double seconds = double(info.decodedBytes) / 4 / trackRate;
    char text[200];
    if (part.strictlyAbove ? !(units > part.endUnits) : !(units >= part.endUnits)) {
        std::snprintf(text, sizeof text, "it plays %.2f s, and %s lasts %.2f s", seconds, part.title,
                      unitsToSeconds(part.endUnits));
        return text;
    }
    if (seconds > part.seconds + asItIsSlackSeconds) {
        std::snprintf(text, sizeof text, "it plays %.2f s, past the end of %s at %.2f s, where it is faded out",
                      seconds, part.title, unitsToSeconds(part.endUnits));
        return text;
    }
    if (int64_t(bytes.size()) > limit)
        return "its " + grouped(bytes.size()) + " bytes are more than the " +
               grouped(uint64_t(std::max<int64_t>(limit, 0))) + " that fit";
    return "";
}

// Where part one's scenes change in the track, and in the file it was made of.
void printSceneChanges(const std::string& outPath, const std::string& inPath, double start)
{
    std::printf("%s: part one's scenes change at ", outPath.c_str());
    for (size_t i = 0; i < std::size(sceneChanges); ++i)
        std::printf("%s%.2f s", i ? " and " : "", unitsToSeconds(sceneChanges[i]));
    std::printf(" of the track (");
    for (size_t i = 0; i < std::size(sceneChanges); ++i)
        std::printf("%s%.2f s", i ? " and " : "", start + unitsToSeconds(sceneChanges[i]));
    std::printf(" into %s); the part ends at %.2f s\n", inPath.c_str(), unitsToSeconds(partOneEnd));
}

}  // namespace

int64_t trackBytesAt(int part, int kbps)
{
    return int64_t(std::ceil(cbrBytes(partTrack(part).seconds * trackRate, kbps)));
}

int highestTrackRate(int part, int64_t limit)
{
    const PartTrack& track = partTrack(part);
    for (int rate : mp3BitRates)
        if (trackBytesAt(part, rate) <= std::min<int64_t>(limit, track.capacity))
            return rate;
    return 0;
}

int64_t trackAsItIs(const std::string& inPath, int part)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile(inPath, bytes, error) || std::string(sniffFormat(bytes.data(), bytes.size()).name) != "MP3 audio")
        return -1;
    const PartTrack& track = partTrack(part);
    return notAsItIs(bytes, track, track.capacity).empty() ? int64_t(bytes.size()) : -1;
}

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
    const PartTrack& part = partTrack(options.part);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readAudioFile(inPath, bytes))
        return false;
    // The room is the pack's being made, or for a track made on its own the default pack's.
    const bool packRoom = options.room.has_value();
    const int64_t room = options.room.value_or(part.defaultRoom);
    const int64_t limit = std::min<int64_t>(room, part.capacity);
    const std::string roomText = grouped(uint64_t(std::max<int64_t>(room, 0))) + " bytes that " +
                                 (packRoom ? "the pack being made" : "the default pack") + " leaves for " +
                                 part.title + "'s track";

    // An MP3 made for the part is taken as it is, without losing anything to a second encoding.
    bool mp3 = std::string(sniffFormat(bytes.data(), bytes.size()).name) == "MP3 audio";
    if (mp3 && options.bitRate == 0 && options.start == 0) {
        std::string why = notAsItIs(bytes, part, limit);
        if (why.empty()) {
            Mp3Info info;
            probeMp3(bytes.data(), bytes.size(), info);
            if (!deliverImport(outPath, bytes, into, error))
                return refuse("", error);
            double seconds = double(info.decodedBytes) / 4 / trackRate;
            std::printf("%s: %s track, taken as it is, %.2f s (%.1f clock units; %s ends at %.0f), about %.0f kbit/s, "
                        "%s of %s bytes\n",
                        outPath.c_str(), part.title, seconds, double(info.decodedBytes) / bytesPerClockUnit, part.title,
                        part.endUnits, double(bytes.size()) * 8 / seconds / 1000, grouped(bytes.size()).c_str(),
                        grouped(uint64_t(part.capacity)).c_str());
            if (options.part != 2)
                printSceneChanges(outPath, inPath, 0);
            return true;
        }
        std::printf("%s: encoded again, not taken as it is: %s\n", inPath.c_str(), why.c_str());
    }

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

    // The rate asked for, or the highest constant bit rate whose stream fits both the part's buffer and the
    // room; where none fits the room, the lowest, and the pack's check tells what else would have to give.
    std::vector<uint8_t> track;
    int kbps = 0;
    bool shortOfRoom = false;
    int sourceRate = 0;  // an MP3's own rate, which its encoding does not go above
    if (options.bitRate > 0) {
        kbps = options.bitRate;
        track = encodeMp3(pcm, trackRate, kbps);
        if (track.size() > size_t(part.capacity)) {
            int fits = highestTrackRate(options.part, part.capacity);
            return refuse(outPath, "at " + std::to_string(kbps) + " kbit/s the track takes " + grouped(track.size()) +
                                       " bytes, more than the " + grouped(uint64_t(part.capacity)) +
                                       "-byte buffer it is played from" +
                                       (fits ? "; --bitrate " + std::to_string(fits) + " fits it" : ""));
        }
    } else {
        // An MP3 encoded again gains nothing from a higher rate than its own: it would only take more room.
        if (mp3 && audio.source.seconds > 0)
            for (int rate : mp3BitRates)
                if (rate >= 0.97 * double(bytes.size()) * 8 / audio.source.seconds / 1000)
                    sourceRate = rate;
        for (int rate : mp3BitRates) {
            if (trackBytesAt(options.part, rate) > limit || (sourceRate && rate > sourceRate))
                continue;
            track = encodeMp3(pcm, trackRate, rate);
            if (int64_t(track.size()) <= limit) {
                kbps = rate;
                break;
            }
        }
        if (kbps == 0) {
            kbps = std::end(mp3BitRates)[-1];
            track = encodeMp3(pcm, trackRate, kbps);
            shortOfRoom = true;
            if (track.size() > size_t(part.capacity))
                return refuse(outPath, "no bit rate makes the track fit " + grouped(uint64_t(part.capacity)) + " bytes");
        }
    }

    // The length as the pack check and the demo measure it, from the decoded stream.
    Mp3Info info;
    if (!probeMp3(track.data(), track.size(), info))
        return refuse(outPath, "the encoded track does not decode");
    double units = double(info.decodedBytes) / bytesPerClockUnit;
    if (part.strictlyAbove ? !(units > part.endUnits) : !(units >= part.endUnits))
        return refuse(outPath, "the encoded track plays only " + std::to_string(units) + " clock units");
    if (!deliverImport(outPath, track, into, error))
        return refuse("", error);

    std::printf("%s: %s track, %.2f s (%.1f clock units; %s ends at %.0f), %d kbit/s, %s of %s bytes\n",
                outPath.c_str(), part.title, double(info.decodedBytes) / 4 / trackRate, units, part.title,
                part.endUnits, kbps, grouped(track.size()).c_str(), grouped(uint64_t(part.capacity)).c_str());
    // Why this rate: the room where it was what held the rate down, or where the track does not fit it.
    int highest = highestTrackRate(options.part, part.capacity);
    if (shortOfRoom)
        std::printf("%s: %d kbit/s, the lowest rate: %s leaves %s bytes for %s's track\n", outPath.c_str(), kbps,
                    packRoom ? "the pack being made" : "the default pack",
                    room > 0 ? ("only " + grouped(uint64_t(room))).c_str() : "no", part.title);
    else if (int64_t(track.size()) > room) {
        int fits = highestTrackRate(options.part, room);
        std::printf("%s: warning: %s bytes, %s more than the %s; a pack of it needs as much less elsewhere "
                    "(smaller pictures)%s\n",
                    outPath.c_str(), grouped(track.size()).c_str(), grouped(uint64_t(int64_t(track.size()) - room)).c_str(),
                    roomText.c_str(), fits ? (", or --bitrate " + std::to_string(fits)).c_str() : "");
    }
    else if (sourceRate && kbps == sourceRate && kbps < highestTrackRate(options.part, limit))
        std::printf("%s: %d kbit/s, the rate of the MP3 it is made of\n", outPath.c_str(), kbps);
    else if (options.bitRate == 0 && kbps < highest)
        std::printf("%s: %d kbit/s, the highest rate whose track fits the %s (at %d kbit/s, the most its buffer holds, "
                    "it takes %s)%s\n",
                    outPath.c_str(), kbps, roomText.c_str(), highest,
                    grouped(uint64_t(trackBytesAt(options.part, highest))).c_str(),
                    packRoom ? "" : "; --bitrate chooses another");
    double playedSeconds = double(played) / trackRate;
    std::printf("%s: %s; plays %.2f s to %.2f s of it", inPath.c_str(), describeSource(audio.source).c_str(),
                options.start, options.start + playedSeconds);
    if (faded)
        std::printf(", fading out from %.2f s", options.start + endSeconds - fadeOutSeconds);
    if (played < totalFrames)
        std::printf(", then %.2f s of silence", double(totalFrames - played) / trackRate);
    std::printf("\n");
    if (options.part != 2)
        printSceneChanges(outPath, inPath, options.start);
    return true;
}
