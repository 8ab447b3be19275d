// Compressed sizes (ours, zlib -9, xz -6) and decompression speed (ours through extractEntry, zlib's
// inflate, libdeflate, memcpy) on the files given, each file an entry of its own.
//   codec_bench FILE...        (bench/make_corpus.py makes a corpus of the machine's files)
#include "encoder.h"
#include "writer.h"

#include "archive/archive.h"
#include "pack_file.h"

#include <libdeflate.h>
#include <lzma.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr double minimumSeconds = 0.3;  // each decoder runs at least this long per file

// One line of the table. Sizes are in bytes and times in seconds for one whole pass over the
// content, so rows can be added field by field into a total.
struct Row {
    std::string name;
    size_t size = 0, ours = 0, zlib = 0, xz = 0;
    double oursSeconds = 0, zlibSeconds = 0, deflateSeconds = 0, memcpySeconds = 0;  // per decode
    double encodeSeconds = 0;
};

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Average seconds per run of work, over at least minimumSeconds.
template <typename Work>
double timePerRun(Work work)
{
    // An untimed run comes first, so that first-touch page faults and cold caches stay out of the
    // average.
    work();
    int runs = 0;
    Clock::time_point start = Clock::now();
    // The body runs before the clock is checked, so runs is at least 1 when it divides. Work
    // taking 0.1 s is repeated about three times; work taking 1 s is timed once.
    do {
        work();
        ++runs;
    } while (seconds(start) < minimumSeconds);
    return seconds(start) / runs;
}

Row measure(const std::string& path, const Bytes& content)
{
    Row row;
    // Without a slash the search gives npos, and npos + 1 wraps to 0, so the whole path is kept;
    // "a/b.txt" gives "b.txt".
    row.name = path.substr(path.find_last_of('/') + 1);
    row.size = content.size();

    Clock::time_point start = Clock::now();
    // Encoding is timed once, not averaged as decoding is, and the time includes copying the
    // content into the entry.
    Bytes archive = writeArchive({{"ENTRY", content}}, {});
    row.encodeSeconds = seconds(start);
    // The fixed parts come to 57 bytes, so an archive of 1057 bytes counts as 1000. The 5 is the
    // length of the entry's name and must change with it.
    row.ours = archive.size() - (7 + 13 + 32 + 5);  // marker, main header, file header, "ENTRY"

    // zlibSize goes in as the room available and comes back as the bytes written, which is why the
    // buffer is trimmed afterwards.
    uLongf zlibSize = compressBound(content.size());
    Bytes zlibData(zlibSize);
    compress2(zlibData.data(), &zlibSize, content.data(), content.size(), 9);
    zlibData.resize(zlibSize);
    row.zlib = zlibSize;

    Bytes xzData(lzma_stream_buffer_bound(content.size()));
    // The encoder takes this as its write position and moves it forward, so starting from 0 it
    // ends as the compressed size.
    size_t xzSize = 0;
    lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, content.data(), content.size(), xzData.data(), &xzSize,
                            xzData.size());
    row.xz = xzSize;

    // The extra byte gives even an empty file a buffer with a real address.
    Bytes out(content.size() + 1);
    // Made outside the timed work and used again by every run, so setting up the decoder is not
    // part of the speed.
    OwnDecoder decoder;
    row.oursSeconds = timePerRun([&] {
        if (extractEntry(asArchive(archive), *decoder.state, "ENTRY", out.data(), uint32_t(out.size())) != content.size())
            std::fprintf(stderr, "codec_bench: %s did not extract whole\n", row.name.c_str());
    });
    // Checks what the last timed run left, and has to come before the other decoders write over
    // the same buffer.
    if (std::memcmp(out.data(), content.data(), content.size()) != 0)
        std::fprintf(stderr, "codec_bench: %s extracted wrong\n", row.name.c_str());
    row.zlibSeconds = timePerRun([&] {
        // Set afresh in each run, because uncompress replaces the capacity with the decoded size.
        uLongf size = out.size();
        uncompress(out.data(), &size, zlibData.data(), zlibData.size());
    });
    // Reads the same zlib stream as inflate does. Its decompressor is allocated once outside the
    // timing, whereas uncompress sets up its state in every call.
    libdeflate_decompressor* deflate = libdeflate_alloc_decompressor();
    row.deflateSeconds = timePerRun([&] {
        size_t size = 0;
        libdeflate_zlib_decompress(deflate, zlibData.data(), zlibData.size(), out.data(), out.size(), &size);
    });
    libdeflate_free_decompressor(deflate);
    row.memcpySeconds = timePerRun([&] { std::memcpy(out.data(), content.data(), content.size()); });
    return row;
}

// Megabytes are millions of bytes: 3,000,000 bytes in 0.01 s give 300. A time of zero gives 0
// instead of a division by zero.
double megabytesPerSecond(size_t bytes, double seconds)
{
    return seconds > 0 ? double(bytes) / seconds / 1e6 : 0;
}

// The column widths match the two heading lines that main prints. A ratio below 1 means ours is
// smaller: 450 bytes against 500 prints 0.900.
void print(const Row& r)
{
    std::printf("%-22s %10zu %10zu %10zu %10zu  %5.3f %5.3f  %7.0f %7.0f %7.0f %7.0f  %6.2f\n", r.name.c_str(), r.size,
                r.ours, r.zlib, r.xz, double(r.ours) / r.zlib, double(r.ours) / r.xz,
                megabytesPerSecond(r.size, r.oursSeconds), megabytesPerSecond(r.size, r.zlibSeconds),
                megabytesPerSecond(r.size, r.deflateSeconds), megabytesPerSecond(r.size, r.memcpySeconds),
                megabytesPerSecond(r.size, r.encodeSeconds));
}

}

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: codec_bench FILE...\n\nCompresses each file as an entry of its own with "
                             "afterglow-pack's compressor, zlib -9 and xz -6,\nand times decompression: ours "
                             "through extractEntry, zlib's inflate, libdeflate and memcpy.\n");
        return argc < 2 ? 2 : 0;
    }
    std::printf("%-22s %10s %10s %10s %10s  %5s %5s  %7s %7s %7s %7s  %6s\n", "file", "bytes", "ours", "zlib -9",
                "xz -6", "/zlib", "/xz", "ours", "inflate", "libdefl", "memcpy", "encode");
    std::printf("%-22s %10s %10s %10s %10s  %5s %5s  %31s  %6s\n", "", "", "", "", "", "", "",
                "decompression, MB/s of output", "MB/s");
    Row total;
    total.name = "total";
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "codec_bench: cannot read %s\n", argv[i]);
            return 1;
        }
        Bytes content((std::istreambuf_iterator<char>(in)), {});
        Row row = measure(argv[i], content);
        print(row);
        // Shows each row as soon as it is measured, even when the output goes to a pipe.
        std::fflush(stdout);
        // Adding bytes and seconds weights the total by size. 1 MB at 100 MB/s and 1 MB at 50 MB/s
        // take 0.03 s together, which gives 67 MB/s and not the mean of 75.
        total.size += row.size;
        total.ours += row.ours;
        total.zlib += row.zlib;
        total.xz += row.xz;
        total.oursSeconds += row.oursSeconds;
        total.zlibSeconds += row.zlibSeconds;
        total.deflateSeconds += row.deflateSeconds;
        total.memcpySeconds += row.memcpySeconds;
        total.encodeSeconds += row.encodeSeconds;
    }
    print(total);
    return 0;
}
