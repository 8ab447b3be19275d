// Compressed sizes and compression speed (ours, zlib -9, xz -6) and decompression speed (ours through
// extractEntry, zlib's inflate, libdeflate, memcpy) on the files given, each file an entry of its own.
//   codec_bench [--rounds N] FILE...        (bench/make_corpus.py makes a corpus of the machine's files)
// The decoders take turns, round after round, and each keeps its best time, so that a burst of other work on
// the machine slows them all alike and is then left out. Times are the thread's processor time.
#include "encoder.h"
#include "writer.h"

#include "archive/archive.h"
#include "pack_file.h"

#include <libdeflate.h>
#include <lzma.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double batchSeconds = 0.002;  // each turn of a decoder decodes the file for at least this long

enum Decoder { ours, inflate, deflate, copy, decoderCount };
const char* const decoderNames[decoderCount] = {"ours", "inflate", "libdeflate", "memcpy"};

struct Row {
    std::string name;
    bool audio = false;  // our stream starts in multimedia mode
    size_t size = 0, ours = 0, zlib = 0, xz = 0;
    double encodeSeconds[3] = {};           // ours, zlib -9, xz -6
    double decodeSeconds[decoderCount] = {};  // per decode, the best turn's
};

double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename Work>
double timeOnce(Work work)
{
    double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

Row measure(const std::string& path, const Bytes& content, int rounds)
{
    Row row;
    row.name = path.substr(path.find_last_of('/') + 1);
    row.size = content.size();

    Bytes archive;
    row.encodeSeconds[0] = timeOnce([&] { archive = writeArchive({{"ENTRY", content}}, {}); });
    constexpr size_t headers = 7 + 13 + 32 + 5;  // marker, main header, file header, "ENTRY"
    row.ours = archive.size() - headers;
    row.audio = row.ours > 0 && (archive[headers] & 0x80) != 0;

    uLongf zlibSize = compressBound(content.size());
    Bytes zlibData(zlibSize);
    row.encodeSeconds[1] =
        timeOnce([&] { compress2(zlibData.data(), &zlibSize, content.data(), content.size(), 9); });
    zlibData.resize(zlibSize);
    row.zlib = zlibSize;

    Bytes xzData(lzma_stream_buffer_bound(content.size()));
    size_t xzSize = 0;
    row.encodeSeconds[2] = timeOnce([&] {
        lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, content.data(), content.size(), xzData.data(),
                                &xzSize, xzData.size());
    });
    row.xz = xzSize;

    Bytes out(content.size() + 1);
    OwnDecoder decoder;
    libdeflate_decompressor* libdeflate = libdeflate_alloc_decompressor();
    bool whole = true;
    std::function<void()> decode[decoderCount] = {
        [&] {
            uint32_t size = extractEntry(asArchive(archive), *decoder.state, "ENTRY", out.data(), uint32_t(out.size()));
            whole = whole && size == content.size();
        },
        [&] {
            uLongf size = out.size();
            uncompress(out.data(), &size, zlibData.data(), zlibData.size());
        },
        [&] {
            size_t size = 0;
            libdeflate_zlib_decompress(libdeflate, zlibData.data(), zlibData.size(), out.data(), out.size(), &size);
        },
        [&] { std::memcpy(out.data(), content.data(), content.size()); },
    };
    // Each turn repeats a decoder as often as its first decode says fills the batch.
    int repeats[decoderCount];
    for (int k = 0; k < decoderCount; ++k) {
        double once = std::max(timeOnce(decode[k]), 1e-7);
        repeats[k] = std::max(1, int(batchSeconds / once));
        row.decodeSeconds[k] = once;
    }
    decode[ours]();
    if (!whole || std::memcmp(out.data(), content.data(), content.size()) != 0)
        std::fprintf(stderr, "codec_bench: %s extracted wrong\n", row.name.c_str());
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < decoderCount; ++k) {
            double turn = timeOnce([&] {
                for (int i = 0; i < repeats[k]; ++i)
                    decode[k]();
            });
            row.decodeSeconds[k] = std::min(row.decodeSeconds[k], turn / repeats[k]);
        }
    }
    libdeflate_free_decompressor(libdeflate);
    return row;
}

// Megabytes are millions of bytes: 3,000,000 bytes in 0.01 s give 300. A time of zero gives 0
// instead of a division by zero.
double megabytesPerSecond(size_t bytes, double seconds)
{
    return seconds > 0 ? double(bytes) / seconds / 1e6 : 0;
}

void print(const Row& r, const char* mode)
{
    std::printf("%-28s %-5s %9zu %9zu %9zu %9zu %5.3f %5.3f  %6.2f %6.2f %6.2f  %6.0f %6.0f %6.0f %6.0f  %5.2f %5.2f\n",
                r.name.c_str(), mode, r.size, r.ours, r.zlib, r.xz, double(r.ours) / r.zlib, double(r.ours) / r.xz,
                megabytesPerSecond(r.size, r.encodeSeconds[0]), megabytesPerSecond(r.size, r.encodeSeconds[1]),
                megabytesPerSecond(r.size, r.encodeSeconds[2]), megabytesPerSecond(r.size, r.decodeSeconds[ours]),
                megabytesPerSecond(r.size, r.decodeSeconds[inflate]),
                megabytesPerSecond(r.size, r.decodeSeconds[deflate]), megabytesPerSecond(r.size, r.decodeSeconds[copy]),
                r.decodeSeconds[inflate] / r.decodeSeconds[ours],
                r.decodeSeconds[deflate] / r.decodeSeconds[ours]);
}

void add(Row& total, const Row& row)
{
    total.size += row.size;
    total.ours += row.ours;
    total.zlib += row.zlib;
    total.xz += row.xz;
    for (int k = 0; k < 3; ++k)
        total.encodeSeconds[k] += row.encodeSeconds[k];
    for (int k = 0; k < decoderCount; ++k)
        total.decodeSeconds[k] += row.decodeSeconds[k];
}

const char* usage = "usage: codec_bench [--rounds N] FILE...\n\n"
                    "Compresses each file as an entry of its own with afterglow-pack's compressor, zlib -9 and xz -6,\n"
                    "and times decompression: ours through extractEntry, zlib's inflate, libdeflate and memcpy. The\n"
                    "decoders take turns for N rounds (25 unless told) and each keeps its best; times are processor\n"
                    "time of the thread, so run it on a core of its own (taskset -c CORE). Speeds are MB/s of the\n"
                    "files' bytes; the last columns are our decoding speed as a multiple of inflate's and\n"
                    "libdeflate's. The totals add the files' times, by the mode our stream starts in and in all.\n";

}

int main(int argc, char** argv)
{
    int rounds = 25;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--rounds") == 0) {
            char* end = nullptr;
            long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            if (!end || *end != 0 || n < 1 || n > 100000) {
                std::fprintf(stderr, "codec_bench: --rounds takes a count from 1 to 100000\n");
                return 2;
            }
            rounds = int(n);
            ++i;
            continue;
        }
        files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::printf("%-28s %-5s %9s %9s %9s %9s %5s %5s  %6s %6s %6s  %6s %6s %6s %6s  %5s %5s\n", "file", "mode", "bytes",
                "ours", "zlib -9", "xz -6", "/zlib", "/xz", "ours", "zlib", "xz", "ours", "inflat", "libdef", "memcpy",
                "x inf", "x lib");
    std::printf("%-28s %-5s %9s %9s %9s %9s %5s %5s  %20s  %27s\n", "", "", "", "", "", "", "", "",
                "compression, MB/s", "decompression, MB/s");
    Row total, lzTotal, audioTotal;
    for (const std::string& path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "codec_bench: cannot read %s\n", path.c_str());
            return 1;
        }
        Bytes content((std::istreambuf_iterator<char>(in)), {});
        Row row = measure(path, content, rounds);
        print(row, row.audio ? "audio" : "LZ");
        std::fflush(stdout);
        add(total, row);
        add(row.audio ? audioTotal : lzTotal, row);
    }
    if (lzTotal.size > 0 && audioTotal.size > 0) {
        lzTotal.name = "total, LZ mode";
        audioTotal.name = "total, multimedia mode";
        print(lzTotal, "");
        print(audioTotal, "");
    }
    total.name = "total";
    print(total, "");
    return 0;
}
