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

[[noreturn]] static void packError(const std::string& text)
{
    fatalError(text.c_str());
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
    if (fileSize < 4)
        packError("the data pack '" + path + "' is " + std::to_string(fileSize) +
                  " bytes long, too short to hold its 4-byte seed");
    if (fileSize > arenaFree())
        packError("the data pack '" + path + "' is " + std::to_string(fileSize) +
                  " bytes, too large for the memory arena (" + std::to_string(arenaFree()) + " bytes free)");

    uint32_t packSize = static_cast<uint32_t>(fileSize);
    uint8_t* packImage = arenaAlloc(static_cast<int32_t>(packSize), "the data pack");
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
    uint8_t* unpackWindow = arenaAlloc(unpackWindowSize, "the decompressor's window");
    Archive pack = readPackFile(path);
    // A file that is no pack at all (a picture saved as data, random bytes) would otherwise fail entry by
    // entry, one message each, and play black.
    const char* reason = archiveMarkerProblem(pack);
    if (!reason && listEntries(pack, nullptr, 0).entryCount == 0)
        reason = "it has no file entry";
    if (reason)
        packError(std::string("the data pack '") + path + "' holds no archive: " + reason);
    usePackArchive(pack, unpackWindow);
}
