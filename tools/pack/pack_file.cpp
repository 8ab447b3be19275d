#include "pack_file.h"

#include "archive/archive_format.h"
#include "assets/pack.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The reader's positions are signed 32-bit offsets.
constexpr int64_t largestImage = INT32_MAX;

Archive asArchive(const std::vector<uint8_t>& image)
{
    return {image.data(), static_cast<uint32_t>(image.size())};
}

bool isPlainArchive(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= archiveMarkerSize && std::memcmp(bytes.data(), archiveMarker, archiveMarkerSize) == 0;
}

ArchiveWalk listAllEntries(const Archive& archive, std::vector<ArchiveEntry>& entries)
{
    entries.resize(listEntries(archive, nullptr, 0).entryCount);
    return listEntries(archive, entries.data(), static_cast<uint32_t>(entries.size()));
}

std::string printableName(const char* name)
{
    std::string shown;
    for (const char* p = name; *p; ++p)
        shown += (static_cast<uint8_t>(*p) < 0x20 || *p == 0x7F) ? '?' : *p;
    return shown;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = "'" + path + "' is not a regular file";
        return false;
    }
    if (info.st_size > largestImage) {
        close(fd);
        error = "'" + path + "' is " + std::to_string(info.st_size) + " bytes; 2 GiB is the most an archive can be";
        return false;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? "cannot read '" + path + "': " + std::strerror(errno)
                          : "'" + path + "' was read only in part";
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    return true;
}

bool openPackFile(const std::string& path, LoadedPack& pack, std::string& error)
{
    if (!readWholeFile(path, pack.image, error))
        return false;
    if (pack.image.size() < 4) {
        error = "'" + path + "' is " + std::to_string(pack.image.size()) +
                " bytes long, too short to be a data pack or an archive";
        return false;
    }
    pack.plain = isPlainArchive(pack.image);
    if (!pack.plain) {
        pack.seed = pack.image[0] | pack.image[1] << 8 | pack.image[2] << 16 |
                    static_cast<uint32_t>(pack.image[3]) << 24;
        descramblePack(pack.image.data(), static_cast<uint32_t>(pack.image.size()));
    }
    return true;
}

static bool writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    // A device, a pipe or a terminal is written in place: replacing it with a new file, as a regular file
    // is replaced, would turn /dev/null or a named pipe into a plain file.
    struct stat target;
    if (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
        if (S_ISDIR(target.st_mode)) {
            error = "cannot write '" + path + "': it is a folder";
            return false;
        }
        int fd = open(path.c_str(), O_WRONLY);
        bool written = fd >= 0 && writeAll(fd, bytes);
        int reason = errno;
        if (fd >= 0 && close(fd) != 0 && written) {
            written = false;
            reason = errno;
        }
        if (!written)
            error = "cannot write '" + path + "': " + std::strerror(reason);
        return written;
    }

    // A regular file is written beside its place and renamed over it, so a failed write keeps the old one.
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (!writeAll(fd, bytes)) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    // mkstemp makes the file private; give it the permissions an ordinary new file gets.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    if (close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
