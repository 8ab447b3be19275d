// What a file holds, told from its first bytes, so that a refusal can say what was given instead of what
// was wanted ("a PNG picture, not a model").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class FileKind { unknown, picture, audio, song, model };

struct FileFormat {
    FileKind kind = FileKind::unknown;
    const char* name = "";   // "PNG picture", "FLAC audio", ...; "" when unknown
};

FileFormat sniffFormat(const uint8_t* bytes, size_t size);
// The kind a file name's extension promises, compared without regard to case.
FileKind kindOfExtension(const std::string& path);
// "1.5 MB", "830 bytes": a size as refusals give it.
std::string sizeText(uint64_t bytes);
