/*
 * Sorts what stands at a path by its mode bits and opens only regular files, deciding from the
 * opened descriptor so that the kind checked is that of the very file later read.
 */
#include "shell/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

const char* fileTypeName(mode_t mode)
{
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

int openRegularFile(const std::string& path, struct stat& info)
{
    // Without O_NONBLOCK, opening a named pipe waits for a writer, for ever if none comes.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (fstat(fd, &info) != 0) {
        // close may overwrite errno, so fstat's reason is kept across it for the caller.
        int reason = errno;
        close(fd);
        errno = reason;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return notRegularFile;
    }
    // O_NONBLOCK was wanted for the open alone; the other status flags stay as they are.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
