// The unavoidable loads of the demo's start-up on the build's default pack, each measured alone, the best
// of five rounds: reading the pack file and every entry the start-up takes from it, decoding every picture
// it shows and building every texture it makes with its mipmap levels (the word sheet as its strips). Beside
// their sum on one thread, the least time they take spread over the threads the start-up spreads them over
// (src/assets/load_ahead.cpp): one reads the pack and the entries in the start-up's order, two decode the
// pictures as they are read, two build their textures in the start-up's order, each thread taking the next
// load as soon as it is free and the load is ready. bench/startup.py puts the longer of that and the
// window's own path beside the program's start-up.
#include "archive/archive.h"
#include "archive/decoder.h"
#include "assets/pack.h"
#include "clock/timeline_numbers.h"
#include "demo/manifest.h"
#include "platform/jpeg_decode.h"
#include "platform/offscreen_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int rounds = 5;
constexpr uint32_t entryCapacity = 3000000;

// One entry the start-up reads, and for a picture its decode and its textures; the best time of each.
struct Load {
    std::string name;
    bool picture = false;
    std::vector<uint8_t> bytes;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const LoadStep* sheet = nullptr;  // the step that cuts the picture into tiles, if one does
    double reading = 1e30, decoding = 1e30, building = 1e30;
};

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

template <typename Work>
void keepBest(double& best, Work work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, millisecondsSince(start));
}

bool readFile(const char* path, std::vector<uint8_t>& bytes)
{
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return false;
    off_t size = lseek(fd, 0, SEEK_END);
    bytes.resize(size > 0 ? size_t(size) : 0);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    return done == bytes.size();
}

// Every entry the demo's start-up reads, in the order of its table of load steps, each picture with the
// sheet step that cuts it into tiles, if one does.
std::vector<Load> startUpLoads()
{
    std::vector<Load> loads;
    for (const LoadStep& step : demoStartUpSteps) {
        if (step.kind == LoadKind::picture || step.kind == LoadKind::mesh || step.kind == LoadKind::scratchEntry ||
            step.kind == LoadKind::blockEntry) {
            loads.emplace_back().name = step.entry;
            loads.back().picture = step.kind == LoadKind::picture;
        }
        if (step.kind == LoadKind::sheet)
            for (Load& load : loads)
                if (load.name == step.entry)
                    load.sheet = &step;
    }
    return loads;
}

void buildTextures(const Load& load)
{
    auto build = [](int32_t width, int32_t height, const uint8_t* rgba) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glDeleteTextures(1, &name);
    };
    const LoadStep* sheet = load.sheet;
    if (!sheet) {
        build(load.width, load.height, load.rgba.data());
    } else {
        for (int32_t tile = 0; tile < sheet->tileCount && (tile + 1) * sheet->tileHeight <= load.height; ++tile)
            build(sheet->tileWidth, sheet->tileHeight,
                  load.rgba.data() + size_t(tile) * sheet->tileHeight * sheet->tileWidth * 4);
    }
    glFinish();
}

// The end of the loads on threads as the start-up has them: every load read one after another after the
// pack; each picture decoded by the first decoder free once it is read, in the order they are read; each
// built by the first builder free once it is decoded, in the start-up's order.
double spreadMilliseconds(double pack, const std::vector<Load>& loads, int decoders, int builders)
{
    std::vector<double> decoderFree(size_t(decoders), 0.0), builderFree(size_t(builders), 0.0);
    double reader = pack, end = 0;
    for (const Load& load : loads) {
        reader += load.reading;
        if (!load.picture)
            continue;
        double& decoder = *std::min_element(decoderFree.begin(), decoderFree.end());
        decoder = std::max(decoder, reader) + load.decoding;
        double& builder = *std::min_element(builderFree.begin(), builderFree.end());
        builder = std::max(builder, decoder) + load.building;
        end = std::max(end, builder);
    }
    return std::max(end, reader);
}

int countOption(int argc, char** argv, const char* name, int fallback)
{
    for (int k = 1; k + 1 < argc; ++k)
        if (std::strcmp(argv[k], name) == 0)
            return std::max(1, std::atoi(argv[k + 1]));
    return fallback;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: startup_parts PACK [--decoders N] [--builders N]\n"
                    "Times the demo start-up's loads from PACK alone, one by one and spread over one reading,\n"
                    "N decoding and N building threads (the start-up's own: 2 each on 4 cores or more).\n");
        return argc < 2 ? 2 : 0;
    }
    const char* path = argv[1];
    int each = std::thread::hardware_concurrency() >= 4 ? 2 : 1;
    int decoders = countOption(argc, argv, "--decoders", each), builders = countOption(argc, argv, "--builders", each);

    std::vector<Load> loads = startUpLoads();
    std::vector<uint8_t> pack, window(unpackWindowSize);
    auto decoder = std::make_unique<DecoderState>(DecoderState{.window = window.data()});
    double packReading = 1e30;
    for (int round = 0; round < rounds; ++round) {
        keepBest(packReading, [&] {
            if (readFile(path, pack) && pack.size() >= 8)
                descramblePack(pack.data(), uint32_t(pack.size()));
        });
        if (pack.size() < 8) {
            std::fprintf(stderr, "startup_parts: no data pack at %s\n", path);
            return 1;
        }
        const Archive archive{pack.data(), uint32_t(pack.size())};
        for (Load& load : loads) {
            load.bytes.resize(entryCapacity);
            keepBest(load.reading, [&] {
                load.bytes.resize(extractEntry(archive, *decoder, load.name.c_str(), load.bytes.data(), entryCapacity));
            });
        }
    }
    for (Load& load : loads) {
        if (!load.picture)
            continue;
        if (readJpegSize(load.bytes.data(), load.bytes.size(), &load.width, &load.height).code != 0) {
            std::fprintf(stderr, "startup_parts: %s in %s is not a picture\n", load.name.c_str(), path);
            return 1;
        }
        load.rgba.resize(size_t(load.width) * load.height * 4);
    }

    OffscreenContext context;
    std::string error;
    if (!createOffscreenContext(context, 640, 480, error)) {
        std::fprintf(stderr, "startup_parts: no offscreen context: %s\n", error.c_str());
        return 1;
    }
    for (int round = 0; round < rounds; ++round) {
        for (Load& load : loads) {
            if (!load.picture)
                continue;
            keepBest(load.decoding, [&] {
                decodeJpeg(load.bytes.data(), load.bytes.size(), load.rgba.data(), load.width, load.height);
            });
            keepBest(load.building, [&] { buildTextures(load); });
        }
    }
    destroyOffscreenContext(context);

    double reading = packReading, decoding = 0, building = 0;
    int pictures = 0;
    for (const Load& load : loads) {
        reading += load.reading;
        if (load.picture) {
            decoding += load.decoding;
            building += load.building;
            ++pictures;
        }
    }
    double spread = spreadMilliseconds(packReading, loads, decoders, builders);
    char line[120];
    auto row = [&](double milliseconds) { std::printf("  %-63s %6.1f ms\n", line, milliseconds); };
    std::snprintf(line, sizeof line, "reading the pack (%zu bytes)", pack.size());
    row(packReading);
    std::snprintf(line, sizeof line, "reading the %zu entries the start-up takes from it", loads.size());
    row(reading - packReading);
    std::snprintf(line, sizeof line, "decoding %d pictures", pictures);
    row(decoding);
    std::snprintf(line, sizeof line, "building their textures with their mipmap levels");
    row(building);
    std::snprintf(line, sizeof line, "all of them on one thread");
    row(reading + decoding + building);
    std::snprintf(line, sizeof line, "spread over %d threads (1 reading, %d decoding, %d building)",
                  1 + decoders + builders, decoders, builders);
    row(spread);
    return 0;
}
