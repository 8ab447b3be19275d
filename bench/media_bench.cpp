// Start-up costs of the media layers: JPEG decoding per picture size and kind, the vertex normals of a
// mesh at the normal tables' capacity, and MP3 decoding against real time.
#include "assets/mesh.h"
#include "platform/jpeg_decode.h"
#include "platform/mp3.h"

#include "media_fixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void decodeJpegOfSize(benchmark::State& state)
{
    int side = int(state.range(0));
    bool progressive = state.range(1) != 0;
    auto pattern = [&](int x, int y) { return uint32_t(x * 255 / side) << 16 | uint32_t(y * 255 / side) << 8 | 0x40; };
    std::vector<uint8_t> jpeg = encodeJpeg(makeRgb(side, side, pattern), side, side, {.progressive = progressive});
    std::vector<uint8_t> rgba(size_t(side) * side * 4);
    for (auto _ : state) {
        int32_t width = 0, height = 0;
        readJpegSize(jpeg.data(), jpeg.size(), &width, &height);
        JpegStatus status = decodeJpeg(jpeg.data(), jpeg.size(), rgba.data(), width, height);
        benchmark::DoNotOptimize(status.code);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);  // pixels
    state.SetLabel(progressive ? "progressive" : "baseline");
}
BENCHMARK(decodeJpegOfSize)->ArgsProduct({{256, 512, 1024}, {0, 1}})->Unit(benchmark::kMillisecond);

// A grid of 3000 vertices in 2 x (rows - 1) x (columns - 1) triangles, close to 3000 faces.
void vertexNormalsAtCapacity(benchmark::State& state)
{
    const int columns = 50, rows = 60;
    std::vector<float> vertices;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            vertices.insert(vertices.end(), {float(c), float(r), std::sin(c * 0.3f) * std::cos(r * 0.2f)});
    std::vector<MeshFace> faces;
    for (int r = 0; r + 1 < rows && faces.size() + 2 <= size_t(normalCapacity); ++r)
        for (int c = 0; c + 1 < columns && faces.size() + 2 <= size_t(normalCapacity); ++c) {
            int32_t a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
            faces.push_back({{{a, 0, 0}, {b, 0, 0}, {e, 0, 0}}});
            faces.push_back({{{a, 0, 0}, {e, 0, 0}, {d, 0, 0}}});
        }
    meshTable[0] = Mesh{int32_t(faces.size()), rows * columns, vertices.data(), faces.data()};
    for (auto _ : state) {
        computeVertexNormals(0);
        benchmark::DoNotOptimize(vertexNormals[0][2]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(faces.size()));  // faces
}
BENCHMARK(vertexNormalsAtCapacity)->Unit(benchmark::kMicrosecond);

// Seconds of 44,100 Hz stereo audio decoded per second: how far ahead of real time the decoder runs.
void decodeMp3Track(benchmark::State& state)
{
    const double seconds = 10;
    std::vector<uint8_t> mp3 = encodeMp3(44100, 2, seconds);
    std::vector<uint8_t> pcm(16384);
    for (auto _ : state) {
        Mp3Decoder decoder;
        openMp3(decoder, mp3.data(), mp3.size());
        while (readMp3(decoder, pcm.data(), pcm.size()) > 0) {
        }
        closeMp3(decoder);
    }
    state.counters["realTime"] =
        benchmark::Counter(double(state.iterations()) * seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(decodeMp3Track)->Unit(benchmark::kMillisecond);

}  // namespace
