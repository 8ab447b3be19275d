// Packs and archives as the tools read them: the whole file in memory, descrambled unless it is a plain
// archive, and made the image that the system's own archive reader works on.
#pragma once

#include "archive/archive.h"
#include "file_io.h"

#include <cstdint>
#include <string>
#include <vector>

struct LoadedPack {
    std::vector<uint8_t> image;   // descrambled; what packImage points at
    std::vector<uint8_t> window;  // what unpackWindow points at
    bool plain = false;           // the file was a plain archive, not a data pack
    uint32_t seed = 0;            // a data pack's seed
};

// Starts with the archive format's own marker block: a plain archive.
bool isPlainArchive(const std::vector<uint8_t>& bytes);

// Reads path into pack and attaches it for extractEntry. On failure returns false with a message that
// names the file.
bool openPackFile(const std::string& path, LoadedPack& pack, std::string& error);

// Every file entry of the attached archive, in order, and how the walk ended.
ArchiveWalk listAllEntries(std::vector<ArchiveEntry>& entries);

// The name as it can be shown: bytes below 0x20 and 0x7F become '?'.
std::string printableName(const char* name);
