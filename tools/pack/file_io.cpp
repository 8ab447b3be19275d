#include "file_io.h"

#include "shell/signals.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The archive reader's positions are signed 32-bit offsets, and no file the tools read needs more.
constexpr int64_t largestImage = INT32_MAX;

// The file opened for reading, when it is a regular file the tools can take whole; -1 with the message.
static int openWholeFile(const std::string& path, struct stat& info, std::string& error)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return -1;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = "'" + path + "' is not a regular file";
        return -1;
    }
    if (info.st_size > largestImage) {
        close(fd);
        error = "'" + path + "' is " + std::to_string(info.st_size) + " bytes; 2 GiB is the most an archive can be";
        return -1;
    }
    return fd;
}

bool readableFile(const std::string& path, std::string& error)
{
    struct stat info;
    int fd = openWholeFile(path, info, error);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    struct stat info;
    int fd = openWholeFile(path, info, error);
    if (fd < 0)
        return false;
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

    // A regular file is written beside its place and renamed over it, so a failed or interrupted write keeps
    // the old one; a signal removes the temporary file.
    std::string temporary = path + ".XXXXXX";
    int fd = -1;
    if (!makeTemporaryFile(temporary, 0, fd)) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (!writeAll(fd, bytes)) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        forgetTemporary(temporary);
        return false;
    }
    // mkstemp makes the file private; give it the permissions an ordinary new file gets.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    if (close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        unlink(temporary.c_str());
        forgetTemporary(temporary);
        return false;
    }
    forgetTemporary(temporary);
    return true;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}
