// Opening a file that data comes from: without waiting on a named pipe or a device that nobody writes to.
// The open does not block, and anything but a regular file is refused before a byte is read.
#pragma once

#include <string>
#include <sys/stat.h>

// What stands at a path that is no regular file, as messages name it: "a folder", "a named pipe".
const char* fileTypeName(mode_t mode);

// The file opened for reading, with its status, when it is a regular file; reads on it block as usual.
// -1 with errno when it cannot be opened; notRegularFile when it is something else, which info then tells.
constexpr int notRegularFile = -2;
int openRegularFile(const std::string& path, struct stat& info);
