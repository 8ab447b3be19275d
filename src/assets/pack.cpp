#include "assets/pack.h"

#include "archive/archive.h"
#include "assets/arena.h"
#include "shell/regular_file.h"
#include "shell/shell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// What the pack's two blocks in the arena are for, as a refusal names them.
constexpr char windowBlockName[] = "the decompressor's window";
constexpr char packBlockName[] = "the data pack";

[[noreturn]] static void packError(const std::string& text)
{
    fatalError(text.c_str());
}

std::string packSizeProblem(const std::string& path, int64_t fileSize, int64_t arenaLeft)
{
    if (fileSize < 4)
        return "the data pack '" + path + "' is " + std::to_string(fileSize) +
               " bytes long, too short to hold its 4-byte seed";
    if (fileSize > arenaLeft)
        return "the data pack '" + path + "' is " + std::to_string(fileSize) +
               " bytes, too large for the memory arena (" + std::to_string(arenaLeft) + " bytes free)";
    return "";
}

// A file that is no pack at all (a picture saved as data, random bytes) would otherwise fail entry by
// entry, one message each, and play black.
std::string packArchiveProblem(const std::string& path, const Archive& pack)
{
    const char* reason = archiveMarkerProblem(pack);
    if (!reason && listEntries(pack, nullptr, 0).entryCount == 0)
        reason = "it has no file entry";
    return reason ? "the data pack '" + path + "' holds no archive: " + reason : "";
}

// Reads the whole file into the arena; every way this can fail ends the program with the file's name.
static Archive readPackFile(const std::string& path)
{
    struct stat info;
    int fd = openRegularFile(path, info);
    if (fd == notRegularFile)
        packError("the data pack '" + path + "' is " + fileTypeName(info.st_mode) + ", not a regular file");
    if (fd < 0)
        packError("cannot open the data pack '" + path + "': " + std::strerror(errno));
    int64_t fileSize = info.st_size;
    if (std::string why = packSizeProblem(path, fileSize, arenaFree()); !why.empty())
        packError(why);

    uint32_t packSize = static_cast<uint32_t>(fileSize);
    uint8_t* packImage = arenaAlloc(static_cast<int32_t>(packSize), packBlockName);
    uint32_t done = 0;
    while (done < packSize) {
        ssize_t n = read(fd, packImage + done, packSize - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            packError("cannot read the data pack '" + path + "': " + std::strerror(errno));
        if (n == 0)
            packError("the data pack '" + path + "' was read only in part: " + std::to_string(done) + " of " +
                      std::to_string(packSize) + " bytes");
        done += static_cast<uint32_t>(n);
    }
    close(fd);
    descramblePack(packImage, packSize);
    return {packImage, packSize};
}

void loadPack(const char* path)
{
    uint8_t* unpackWindow = arenaAlloc(unpackWindowSize, windowBlockName);
    Archive pack = readPackFile(path);
    if (std::string why = packArchiveProblem(path, pack); !why.empty())
        packError(why);
    usePackArchive(pack, unpackWindow);
}

// The same blocks and checks as loadPack, in its order.
void countPack(ArenaCount& arena, const std::string& path, const Archive& pack)
{
    countBlock(arena, unpackWindowSize, windowBlockName);
    countStop(arena, packSizeProblem(path, pack.size, arena.size - arena.used));
    countBlock(arena, pack.size, packBlockName);
    countStop(arena, packArchiveProblem(path, pack));
}
