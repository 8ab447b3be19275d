// The unavoidable parts of the demo's start-up, each measured alone on the build's default pack (best of
// five): reading the pack file, decoding every picture the demo shows, and building every texture it makes
// (the word sheet as its 25 strips). bench/startup.py puts their sum beside the program's own start-up.
#include "archive/archive.h"
#include "archive/decoder.h"
#include "assets/pack.h"
#include "platform/jpeg_decode.h"
#include "platform/offscreen_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Picture {
    std::string name;
    std::vector<uint8_t> jpeg;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

template <typename Work>
double bestMilliseconds(Work work)
{
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

std::vector<uint8_t> readFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "data";
    std::vector<uint8_t> pack;
    double reading = bestMilliseconds([&] { pack = readFile(path); });
    if (pack.size() < 8) {
        std::fprintf(stderr, "startup_parts: no data pack at %s\n", path);
        return 1;
    }
    std::vector<uint8_t> window(unpackWindowSize);
    auto decoder = std::make_unique<DecoderState>(DecoderState{.window = window.data()});
    descramblePack(pack.data(), uint32_t(pack.size()));
    const Archive archive{pack.data(), uint32_t(pack.size())};

    std::vector<Picture> pictures;
    for (const char* name : {"LOADING.JPG", "SHIP.JPG", "CITY.JPG", "ENV.JPG", "ENV1.JPG", "ENV2.JPG", "ENV3.JPG",
                             "ENV4.JPG", "ENV5.JPG", "WORDS.JPG", "screen.JPG"})
        pictures.emplace_back().name = name;
    for (int p = 0; p < 13; ++p)
        pictures.emplace_back().name = "PIC" + std::string(p < 10 ? "0" : "") + std::to_string(p) + ".JPG";
    for (Picture& picture : pictures) {
        picture.jpeg.resize(3000000);
        picture.jpeg.resize(extractEntry(archive, *decoder, picture.name.c_str(), picture.jpeg.data(), 3000000));
        if (readJpegSize(picture.jpeg.data(), picture.jpeg.size(), &picture.width, &picture.height).code != 0) {
            std::fprintf(stderr, "startup_parts: %s is not a picture\n", picture.name.c_str());
            return 1;
        }
        picture.rgba.resize(size_t(picture.width) * picture.height * 4);
    }
    double decoding = bestMilliseconds([&] {
        for (Picture& picture : pictures)
            decodeJpeg(picture.jpeg.data(), picture.jpeg.size(), picture.rgba.data(), picture.width, picture.height);
    });

    OffscreenContext context;
    std::string error;
    if (!createOffscreenContext(context, 640, 480, error)) {
        std::fprintf(stderr, "startup_parts: no offscreen context: %s\n", error.c_str());
        return 1;
    }
    int textures = 0;
    auto upload = [&](int32_t width, int32_t height, const uint8_t* rgba) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glDeleteTextures(1, &name);
        ++textures;
    };
    double building = bestMilliseconds([&] {
        textures = 0;
        for (const Picture& picture : pictures) {
            if (picture.name != "WORDS.JPG") {
                upload(picture.width, picture.height, picture.rgba.data());
                continue;
            }
            for (int strip = 0; strip < 25 && (strip + 1) * 54 <= picture.height; ++strip)
                upload(512, 54, picture.rgba.data() + size_t(strip) * 54 * 512 * 4);
        }
        glFinish();
    });
    std::printf("read the pack (%zu bytes)      %8.1f ms\n", pack.size(), reading);
    std::printf("decode %zu pictures             %8.1f ms\n", pictures.size(), decoding);
    std::printf("build %d textures with mipmaps %8.1f ms\n", textures, building);
    std::printf("sum of the unavoidable parts   %8.1f ms\n", reading + decoding + building);
    destroyOffscreenContext(context);
    return 0;
}
