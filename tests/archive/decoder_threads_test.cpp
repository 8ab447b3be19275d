// Two decoders at once on one image, in two threads, straight into their destinations and through their
// windows. Under ThreadSanitizer this shows that the image and the tables of constants are all they share.
#include "archive/archive.h"
#include "archive/decoder.h"

#include "bit_streams.h"
#include "pack_file.h"
#include "writer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Entry {
    Bytes packed;
    uint32_t unpackedSize;
};

TEST(DecoderThreads, TwoThreadsDecodeOneImageAtOnce)
{
    std::vector<Entry> entries;
    // One entry in LZ mode and one in multimedia mode with two channels, so that both kinds of
    // decoding run at the same time.
    for (uint32_t channels : {0u, 2u}) {
        StreamWriter w(900 + channels);
        w.changePerMille = 5;
        w.describe(channels);
        // The LZ entry is larger than the window of 2^20 bytes, so decoding it through the window
        // has to wrap; the other fits inside.
        w.writeUntil(channels == 0 ? 1200000 : 400000);
        entries.push_back({w.bits.bytes, uint32_t(w.produced)});
    }
    std::vector<PackEntry> headers;
    std::vector<EncodedEntry> packed;
    for (size_t i = 0; i < entries.size(); ++i) {
        headers.push_back({std::string(1, char('A' + i)), Bytes(entries[i].unpackedSize)});
        // Neither entry continues a solid stream, so each thread can extract B without decoding A
        // first.
        packed.push_back({entries[i].packed, true, false});
    }
    const Bytes image = writePackedArchive(headers, packed, false);
    const Archive archive = asArchive(image);
    auto extractWith = [&](DecoderState& state, const char* name, uint32_t size) {
        Bytes out(size);
        // Shrinking to the returned size makes a refused or short entry differ from the expected
        // bytes in length too.
        out.resize(extractEntry(archive, state, name, out.data(), size));
        return out;
    };
    OwnDecoder decoder;
    Bytes expected[2];
    for (int i = 0; i < 2; ++i) {
        // The reference is decoded before any thread starts, and a wrong size ends the test here
        // rather than letting two equally bad results agree.
        expected[i] = extractWith(*decoder.state, i == 0 ? "A" : "B", entries[i].unpackedSize);
        ASSERT_EQ(expected[i].size(), entries[i].unpackedSize);
    }

    constexpr int rounds = 3;
    // Each thread writes only its own row, and the rows are read after both joins, so no lock is
    // needed.
    Bytes got[2][2 * rounds];
    auto work = [&](int thread) {
        OwnDecoder own;
        for (int k = 0; k < 2 * rounds; ++k) {
            int entry = (k + thread) % 2;  // the threads take the entries in opposite orders
            // The first three extractions go straight, the last three through the window. Thread 0
            // takes A, B, A and then B, A, B, so each thread decodes both entries both ways with
            // one decoder.
            own.state->straight = k < rounds;
            got[thread][k] = extractWith(*own.state, entry == 0 ? "A" : "B", entries[entry].unpackedSize);
        }
    };
    std::thread first(work, 0), second(work, 1);
    first.join();
    second.join();
    for (int thread = 0; thread < 2; ++thread)
        for (int k = 0; k < 2 * rounds; ++k)
            EXPECT_TRUE(got[thread][k] == expected[(k + thread) % 2])
                << "thread " << thread << ", extraction " << k << (k < rounds ? ", straight" : ", through the window");
}

}
