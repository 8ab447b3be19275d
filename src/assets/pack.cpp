#include "assets/pack.h"

#include "assets/arena.h"
#include "shell/shell.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

uint8_t* packImage = nullptr;
uint32_t packSize = 0;
uint8_t* unpackWindow = nullptr;
int32_t archiveHandle = 0;

static std::string namedPack, installedPack;

[[noreturn]] static void packError(const std::string& text)
{
    fatalError(text.c_str());
}

// Reads the whole file into the arena; every way this can fail ends the program with the file's name.
static void readPackFile(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        packError("cannot open the data pack '" + path + "': " + std::strerror(errno));
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        packError("the data pack '" + path + "' is not a regular file");
    int64_t fileSize = info.st_size;
    if (fileSize < 4)
        packError("the data pack '" + path + "' is " + std::to_string(fileSize) +
                  " bytes long, too short to hold its 4-byte seed");
    if (fileSize > arenaFree())
        packError("the data pack '" + path + "' is " + std::to_string(fileSize) +
                  " bytes, too large for the memory arena (" + std::to_string(arenaFree()) + " bytes free)");

    packSize = static_cast<uint32_t>(fileSize);
    packImage = arenaAlloc(static_cast<int32_t>(packSize), "the data pack");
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
}

void setPackLocation(const std::string& named, const std::string& installed)
{
    namedPack = named;
    installedPack = installed;
}

static bool fileExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The working directory's file comes first, so that a pack of the user's own there is the one played; a
// name that is there but cannot be read is reported as such rather than passed over.
static std::string findPackFile(const char* fileName)
{
    if (!namedPack.empty())
        return namedPack;
    std::string path = fileName;
    while (!path.empty() && path.back() == '.')
        path.pop_back();
    if (installedPack.empty() || fileExists(path))
        return path;
    if (fileExists(installedPack))
        return installedPack;
    char directory[PATH_MAX];
    std::string here = getcwd(directory, sizeof directory) ? std::string(" (") + directory + ")" : "";
    packError("cannot find the data pack: there is no '" + path + "' in the working directory" + here +
              " and no installed pack " + installedPack + "; --data PACK names another");
}

void loadPack(const char* fileName)
{
    unpackWindow = arenaAlloc(unpackWindowSize, "the decompressor's window");
    readPackFile(findPackFile(fileName));
    descramblePack(packImage, packSize);
    attachPackImage(packImage, packSize, unpackWindow);
}

void attachPackImage(uint8_t* image, uint32_t size, uint8_t* window)
{
    packImage = image;
    packSize = size;
    unpackWindow = window;
    archiveHandle = 10;
}
