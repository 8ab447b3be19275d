// Packs and archives as the tools read them: the whole file in memory, descrambled unless it is a plain
// archive, read with the system's own archive reader and a decoder of the tool's own.
#pragma once

#include "archive/archive.h"
#include "archive/decoder.h"
#include "shell/file_io.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// A decoder and its window on the heap, for a program that extracts outside the demo's arena: one for each
// thread that extracts at a time. The window comes from calloc, whose pages cost nothing until written, and
// the decoder is told that it is clear, so that it clears only what it writes: a command that extracts a few
// small entries touches a few pages of the megabyte.
struct OwnDecoder {
    std::unique_ptr<uint8_t[], void (*)(void*)> window{static_cast<uint8_t*>(std::calloc(unpackWindowSize, 1)),
                                                       std::free};
    std::unique_ptr<DecoderState> state = std::make_unique<DecoderState>(
        DecoderState{.window = window.get(), .dirtyWindow = window.get(), .windowDirty = 0});
};

// The file alone: the commands that extract make an OwnDecoder once they have something to extract.
struct LoadedPack {
    std::vector<uint8_t> image;   // descrambled
    bool plain = false;           // the file was a plain archive, not a data pack
    uint32_t seed = 0;            // a data pack's seed
};

// The image as the reader takes it.
Archive asArchive(const std::vector<uint8_t>& image);

// Starts with the archive format's own marker block: a plain archive.
bool isPlainArchive(const std::vector<uint8_t>& bytes);

// Reads path into pack, descrambled. On failure returns false with a message that names the file; a file
// that is no data pack or archive at all is refused so.
bool openPackFile(const std::string& path, LoadedPack& pack, std::string& error);

// Why a pack may not be written to out, or empty when it may: out is a folder or its folder is missing, it
// is one of the inputs, a link (symbolic, or a file of several names), or an existing regular file with
// something in it that is not a data pack or an archive (force lets these two through).
std::string packOutputProblem(const std::string& out, const std::vector<std::string>& inputs, bool force);

// Bytes that read whole as a mesh entry and are nothing else by their first bytes: a mesh entry has no
// mark of its own.
bool holdsMeshEntry(const std::vector<uint8_t>& bytes);

// Every file entry of the archive, in order, and how the walk ended.
ArchiveWalk listAllEntries(const Archive& archive, std::vector<ArchiveEntry>& entries);

// The name as the reader compares it (ASCII letters folded to upper case): two names are equal to the reader
// exactly where their folded forms are, so a set of folded names finds a repeat in one pass.
std::string foldedName(const char* name);

// The name as it can be shown: bytes below 0x20 and 0x7F become '?'.
std::string printableName(const char* name);
