#include "shell/file_io.h"

#include "platform/signals.h"
#include "shell/regular_file.h"

#include <cerrno>
#include <climits>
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
    int fd = openRegularFile(path, info);
    if (fd == notRegularFile) {
        error = "'" + path + "' is " + fileTypeName(info.st_mode) + ", not a regular file";
        return -1;
    }
    if (fd < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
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

bool readFileHead(const std::string& path, size_t most, std::vector<uint8_t>& head)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    head.resize(most);
    size_t done = 0;
    while (done < head.size()) {
        ssize_t n = read(fd, head.data() + done, head.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int reason = errno;
            close(fd);
            errno = reason;
            return false;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    close(fd);
    head.resize(done);
    return true;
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

// The temporary file's name beside path: path's own name and a dot and six random characters, the name
// cut short where that would pass the longest name a folder holds, so that a name of 249 to 255 bytes can be
// written too.
static std::string temporaryPattern(const std::string& path)
{
    constexpr size_t suffix = sizeof ".XXXXXX" - 1;
    size_t start = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    std::string name = path.substr(start, NAME_MAX - suffix);
    return path.substr(0, start) + name + ".XXXXXX";
}

// The new file takes the old one's place as it was: its owner and group where this user may give them, and
// its permissions. A new name gets what an ordinary new file gets (mkstemp makes the file private).
static void takeOver(int fd, const struct stat* old)
{
    if (!old) {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        return;
    }
    // Only root may give a file to another user, and only a member of a group to that group; what cannot be
    // given stays as mkstemp made it.
    if (fchown(fd, old->st_uid, old->st_gid) != 0 && fchown(fd, uid_t(-1), old->st_gid) != 0) {
    }
    mode_t mode = old->st_mode & 07777;
    struct stat now;
    // Set-user and set-group bits would lend the old owner's rights to another's file.
    if (fstat(fd, &now) != 0 || now.st_uid != old->st_uid || now.st_gid != old->st_gid)
        mode &= ~mode_t(S_ISUID | S_ISGID);
    fchmod(fd, mode);
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    // A device, a pipe or a terminal is written in place: replacing it with a new file, as a regular file
    // is replaced, would turn /dev/null or a named pipe into a plain file.
    struct stat target;
    bool exists = stat(path.c_str(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode)) {
        if (S_ISDIR(target.st_mode)) {
            error = "cannot write '" + path + "': it is a folder";
            return false;
        }
        int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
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
    std::string temporary = temporaryPattern(path);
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
    takeOver(fd, exists ? &target : nullptr);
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
