// Writes the seeds of the archive fuzz targets that the pack writer makes: packed streams that change their
// tables, multimedia-mode streams of one to four channels and solid pairs, for decompress_fuzz, and small
// archives holding such entries, plain and as data packs, for entries_fuzz and pack_tool_fuzz. Each seed is
// decoded back with the reader; one that does not end in the mode and channel count its name says is not
// written.
//
//     make_fuzz_seeds CORPUS-FOLDER       (fuzz/corpus, whose target folders get the seeds)
#include "archive/archive.h"
#include "archive/decoder.h"
#include "encoder.h"
#include "pack_file.h"
#include "writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern const char* const toolName = "make_fuzz_seeds";

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

constexpr uint32_t decoderLargest = 20000;  // decompress_fuzz's MAX_LEN
constexpr uint32_t archiveLargest = 4096;   // entries_fuzz's and pack_tool_fuzz's

void put(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A PCM WAV of frames frames, 8-bit unsigned or 16-bit signed: each channel a random walk of its own, smooth
// and never repeating, which multimedia mode packs better than LZ mode. From changeAt on the steps grow by
// changedStep / 0.02, so that the statistics change there.
Bytes wav(uint32_t channels, uint32_t bits, uint32_t frames, uint32_t changeAt = ~0u, double changedStep = 0.2)
{
    Bytes samples;
    uint32_t state = 2463534242u;
    double level[4] = {};
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            double step = (double(state % 1001) / 500 - 1) * (f >= changeAt ? changedStep : 0.02) * (c + 1);
            level[c] = std::fmax(-0.95, std::fmin(0.95, level[c] * 0.999 + step));
            if (bits == 8)
                samples.push_back(uint8_t(128 + level[c] * 127));
            else
                put(samples, uint16_t(int16_t(level[c] * 32767)), 2);
        }
    Bytes out = {'R', 'I', 'F', 'F'};
    put(out, 36 + uint32_t(samples.size()), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, channels, 2);
    put(out, 22050, 4);
    put(out, 22050 * channels * bits / 8, 4);
    put(out, channels * bits / 8, 2);
    put(out, bits, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(out, uint32_t(samples.size()), 4);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

// Words of a small vocabulary, then bytes of a narrow binary range, then words again: three regions whose
// statistics differ enough for new tables at each change.
Bytes changingText(uint32_t size)
{
    static const char* const words[] = {"archive ", "entry ", "window ", "table ", "match ", "length ", "solid "};
    Bytes out;
    uint32_t state = 12345;
    while (out.size() < size) {
        state = state * 1103515245 + 12345;
        bool binary = out.size() > size / 3 && out.size() < 2 * size / 3;
        if (binary) {
            out.push_back(uint8_t((state >> 16) & 0x0F));
        } else {
            const char* word = words[(state >> 16) % 7];
            out.insert(out.end(), word, word + std::char_traits<char>::length(word));
        }
    }
    out.resize(size);
    return out;
}

// What decoding the entries of an archive shows: each entry's size, and whether the decoder ended it in
// multimedia mode with how many channels.
struct Decoded {
    bool whole = true;
    bool audio = false;
    uint32_t channels = 0;
};

Decoded decodeAll(const Bytes& image)
{
    OwnDecoder decoder;
    std::vector<ArchiveEntry> entries;
    listAllEntries(asArchive(image), entries);
    Decoded decoded;
    for (const ArchiveEntry& entry : entries) {
        Bytes out(entry.unpackedSize);
        decoded.whole &= extractEntry(asArchive(image), *decoder.state, entry.name, out.data(), entry.unpackedSize) ==
                         entry.unpackedSize;
        decoded.audio = decoder.state->audioMode;
        decoded.channels = decoder.state->channelCount;
    }
    decoded.whole &= !entries.empty();
    return decoded;
}

struct Seeds {
    fs::path corpus;
    int written = 0, refused = 0;

    void write(const char* target, const std::string& name, const Bytes& bytes)
    {
        fs::create_directories(corpus / target);
        std::ofstream(corpus / target / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::printf("%-16s %-30s %6zu bytes\n", target, name.c_str(), bytes.size());
        ++written;
    }

    void refuse(const std::string& name, const char* why)
    {
        std::fprintf(stderr, "make_fuzz_seeds: %s not written: %s\n", name.c_str(), why);
        ++refused;
    }

    void refuse(const std::string& name, const Decoded& decoded)
    {
        std::string got = !decoded.whole  ? "it does not decode whole"
                          : decoded.audio ? "it ends in multimedia mode of " + std::to_string(decoded.channels) +
                                                " channels"
                                          : "it ends in LZ mode";
        refuse(name, got.c_str());
    }

    // A decompress_fuzz input: one compressed entry, or a solid pair of entries of one size.
    void stream(const std::string& name, const std::vector<Bytes>& contents, bool wantAudio, uint32_t wantChannels)
    {
        std::vector<EncodedEntry> packed = encodeEntries(contents, EncodeOptions{.solid = contents.size() > 1});
        std::vector<PackEntry> entries;
        for (size_t i = 0; i < contents.size(); ++i) {
            if (!packed[i].compressed)
                return refuse(name, "the writer stored an entry");
            entries.push_back({i ? "B" : "A", contents[i]});
        }
        Decoded decoded = decodeAll(writePackedArchive(entries, packed, contents.size() > 1));
        if (!decoded.whole || decoded.audio != wantAudio || (wantAudio && decoded.channels != wantChannels))
            return refuse(name, decoded);
        uint32_t size = uint32_t(contents[0].size());
        Bytes input = {uint8_t(contents.size() > 1)};
        put(input, size, 3);
        if (contents.size() > 1)
            put(input, uint32_t(packed[0].packed.size()), 2);
        for (const EncodedEntry& entry : packed)
            input.insert(input.end(), entry.packed.begin(), entry.packed.end());
        if (input.size() > decoderLargest || size >= (1u << 21))
            return refuse(name, "it is larger than the target reads");
        write("decompress_fuzz", name, input);
    }

    // An archive of the entries, plain and as a data pack, for the entry walk and the pack tool.
    void archive(const std::string& name, const std::vector<PackEntry>& entries, bool solid, bool wantAudio,
                 uint32_t wantChannels)
    {
        Bytes plain = writeArchive(entries, EncodeOptions{.solid = solid});
        Decoded decoded = decodeAll(plain);
        if (!decoded.whole || decoded.audio != wantAudio || (wantAudio && decoded.channels != wantChannels))
            return refuse(name, decoded);
        if (plain.size() > archiveLargest)
            return refuse(name, "it is larger than the targets read");
        Bytes pack = plain;
        scrambleArchive(pack, defaultPackSeed);
        for (const char* target : {"entries_fuzz", "pack_tool_fuzz"}) {
            write(target, name + "-plain", plain);
            write(target, name + "-pack", pack);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER (fuzz/corpus)\n", argv[0]);
        return 2;
    }
    Seeds seeds{argv[1]};
    // The decoder: table changes in LZ mode and in multimedia mode, every channel count, solid pairs that
    // change mode between their entries.
    seeds.stream("lz-table-changes", {changingText(24000)}, false, 0);
    for (uint32_t channels = 1; channels <= 4; ++channels)
        seeds.stream("audio-8bit-" + std::to_string(channels) + "-channels", {wav(channels, 8, 6000 / channels)}, true,
                     channels);
    seeds.stream("audio-16bit-stereo", {wav(2, 16, 3000)}, true, 4);
    // Multimedia-mode tables cover pieces of 16 KB: the change comes after the first.
    seeds.stream("audio-table-changes", {wav(1, 8, 18384, 16384, 0.3)}, true, 1);
    seeds.stream("solid-text-then-audio", {changingText(4044), wav(2, 8, 2000)}, true, 2);
    seeds.stream("solid-audio-then-text", {wav(3, 8, 1348), changingText(4088)}, false, 0);
    seeds.stream("solid-audio-channels-change", {wav(1, 8, 4000), wav(4, 8, 1000)}, true, 4);
    // The entry walk and the pack tool: archives of a few such entries.
    seeds.archive("text-and-audio", {{"WORDS.TXT", changingText(3000)}, {"TUNE.WAV", wav(2, 8, 1500)}}, false, true, 2);
    seeds.archive("solid-audio-pair", {{"IN00.WAV", wav(1, 8, 2000)}, {"IN01.WAV", wav(3, 8, 600)}}, true, true, 3);
    seeds.archive("solid-text-then-audio", {{"A.TXT", changingText(2500)}, {"B.WAV", wav(4, 8, 500)}}, true, true, 4);
    std::printf("%d seeds written, %d refused\n", seeds.written, seeds.refused);
    return seeds.refused ? 1 : 0;
}
