/*
 * Answers the library's existence checks and plain reads for regular files only, wrapping each
 * opened file in the library's own stream type.
 */
#include "model_files.h"

#include "shell/regular_file.h"

#include <assimp/DefaultIOStream.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The library's own stream over a file opened here.
struct OpenedStream : Assimp::DefaultIOStream {
    // The base constructor is protected, so wrapping an open FILE* takes a derived type.
    OpenedStream(FILE* file, const std::string& name) : DefaultIOStream(file, name) {}
};

}  // namespace

bool RegularFilesOnly::Exists(const char* path) const
{
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

Assimp::IOStream* RegularFilesOnly::Open(const char* path, const char* mode)
{
    // Null arguments and modes that can write, such as "w" or "r+", go to the base class.
    if (!path || !mode || std::strchr(mode, 'r') == nullptr || std::strchr(mode, '+') != nullptr)
        return DefaultIOSystem::Open(path, mode);
    struct stat info;
    int fd = openRegularFile(path, info);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        // Until fdopen succeeds, nothing else owns the descriptor; afterwards the stream closes
        // it.
        close(fd);
        return nullptr;
    }
    return new OpenedStream(file, path);
}
