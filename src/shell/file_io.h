// Whole files in and out: read at once, written beside their place and renamed over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A regular file of at most 2 GiB, opened without waiting on a pipe or a device; false with a message that
// names the file.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
// The same checks without the reading: before any work, that a file to read is there.
bool readableFile(const std::string& path, std::string& error);
// The first bytes of whatever stands at path, at most most of them (fewer where it ends before), opened
// without waiting on a pipe or a device, to tell what it holds; false with errno set when it cannot be read.
bool readFileHead(const std::string& path, size_t most, std::vector<uint8_t>& head);
// Writes to a temporary file beside path and renames it over path, so a failure leaves no partial file; the
// file it replaces keeps its permissions, and its owner where this user may give it. A device or a pipe is
// written in place.
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
// Both paths name one existing file (the same device and inode).
bool sameFile(const std::string& a, const std::string& b);
