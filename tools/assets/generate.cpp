/*
 * Makes the whole default content and stores it as files. makeContent runs each row of the group
 * table on its own thread, waits for them all and joins their lists in table order.
 * generateContent creates the folders, takes that list and writes one entry at a time, with its
 * preview picture where there is one. A failed write does not stop the rest: failures are printed,
 * counted and turned into a false result at the end.
 */
#include "generate.h"

#include "shell/file_io.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

struct Group {
    const char* title;
    void (*make)(const ContentOptions&, std::vector<ContentEntry>&);
};

// The order here is the order of the entries in makeContent's result. groupCount follows from the
// table, so a new group needs just its row.
const Group groups[] = {
    {"part one pictures", generateBackdrops},  {"part two pictures", generateShowPictures},
    {"lettering", generateLettering},          {"game pictures", generateGamePictures},
    {"meshes", generateMeshes},                {"part one music", generatePartOneMusic},
    {"part two music", generatePartTwoMusic},  {"game sounds", generateGameSounds},
};
constexpr size_t groupCount = std::size(groups);

bool makeFolder(const std::string& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        std::fprintf(stderr, "afterglow-assets: cannot make the folder '%s': %s\n", dir.c_str(), ec.message().c_str());
    return !ec;
}

// Writes one file, and says why when it cannot.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string error;
    if (writeWholeFile(path, bytes, error))
        return true;
    std::fprintf(stderr, "afterglow-assets: %s\n", error.c_str());
    return false;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::vector<ContentEntry> makeContent(const ContentOptions& options, bool quiet)
{
    // Each group runs on a thread of its own and fills only its own list, so the bytes do not depend on
    // the order the threads finish in; only the progress lines do. Timing is reported, never used.
    std::vector<ContentEntry> results[groupCount];
    std::mutex printing;
    size_t finished = 0;
    std::vector<std::thread> threads;
    // g is captured by value because the loop goes on changing it while the threads run; the other
    // locals are shared by reference.
    for (size_t g = 0; g < groupCount; ++g)
        threads.emplace_back([&, g] {
            auto groupStart = std::chrono::steady_clock::now();
            groups[g].make(options, results[g]);
            size_t bytes = 0;
            for (const ContentEntry& entry : results[g])
                bytes += entry.bytes.size();
            // Guards the count and the progress line together, so the numbers come out in
            // sequence. Taking the lock after make leaves the groups free to run at the same time.
            std::lock_guard<std::mutex> lock(printing);
            ++finished;
            if (!quiet) {
                std::printf("[%zu/%zu] %-18s %2zu entries %9zu bytes %6.2f s\n", finished, groupCount, groups[g].title,
                            results[g].size(), bytes, secondsSince(groupStart));
                std::fflush(stdout);
            }
        });
    // The threads refer to this function's locals, so they must have ended before results is read
    // or the function returns.
    for (std::thread& thread : threads)
        thread.join();
    std::vector<ContentEntry> all;
    for (std::vector<ContentEntry>& list : results)
        for (ContentEntry& entry : list)
            all.push_back(std::move(entry));
    return all;
}

bool generateContent(const std::string& dir, const ContentOptions& options, bool quiet)
{
    if (!makeFolder(dir) || (!options.previewDir.empty() && !makeFolder(options.previewDir)))
        return false;
    auto start = std::chrono::steady_clock::now();
    size_t entries = 0, failed = 0;
    for (const ContentEntry& entry : makeContent(options, quiet)) {
        ++entries;
        bool written = writeFile(dir + "/" + entry.name, entry.bytes);
        // writeFile stands to the left of && so that the preview is attempted even when the entry
        // itself failed. An entry named sky.jpg gets the preview sky.png.
        if (!entry.preview.empty())
            written = writeFile(options.previewDir + "/" + entry.name.substr(0, entry.name.rfind('.')) + ".png",
                                entry.preview) && written;
        // Adds 1 at most for an entry, even when both of its files failed.
        failed += !written;
    }
    if (failed) {
        std::fprintf(stderr, "afterglow-assets: %zu of the %zu entries could not be written in full\n", failed, entries);
        return false;
    }
    if (!quiet)
        std::printf("%zu entries written to %s in %.2f s\n", entries, dir.c_str(), secondsSince(start));
    return true;
}
