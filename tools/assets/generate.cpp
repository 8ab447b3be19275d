#include "generate.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

struct Group {
    const char* title;
    void (*make)(const ContentOptions&, std::vector<ContentEntry>&);
};

const Group groups[] = {
    {"part one pictures", generateBackdrops},   {"part two pictures", generateShowPictures},
    {"lettering", generateLettering},           {"game pictures", generateGamePictures},
    {"meshes", generateMeshes},                 {"music", generateMusic},
    {"game sounds", generateGameSounds},
};

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

}  // namespace

bool generateContent(const std::string& dir, const ContentOptions& options, bool quiet)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "afterglow-assets: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    // Timing is only reported; nothing that is generated depends on it.
    auto start = std::chrono::steady_clock::now();
    int groupNumber = 0;
    for (const Group& group : groups) {
        ++groupNumber;
        auto groupStart = std::chrono::steady_clock::now();
        if (!quiet) {
            std::printf("[%d/%zu] %s ...", groupNumber, std::size(groups), group.title);
            std::fflush(stdout);
        }
        std::vector<ContentEntry> entries;
        group.make(options, entries);
        size_t bytes = 0;
        for (const ContentEntry& entry : entries) {
            std::filesystem::path path = std::filesystem::path(dir) / entry.name;
            if (!writeFile(path, entry.bytes)) {
                std::fprintf(stderr, "\nafterglow-assets: cannot write %s\n", path.c_str());
                return false;
            }
            bytes += entry.bytes.size();
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - groupStart).count();
        if (!quiet)
            std::printf(" %zu entries, %zu bytes, %.2f s\n", entries.size(), bytes, seconds);
    }
    double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!quiet)
        std::printf("done in %.2f s: %s\n", total, dir.c_str());
    return true;
}
