// What a file holds, told from its first bytes, so that a refusal can say what was given instead of what
// was wanted ("a PNG picture, not a model").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class FileKind { unknown, picture, audio, song, model, video };

struct FileFormat {
    FileKind kind = FileKind::unknown;
    const char* name = "";      // "PNG picture", "FLAC audio", ...; "" when unknown
    const char* article = "a";  // the article the name takes: "an Ogg Vorbis audio"
};

FileFormat sniffFormat(const uint8_t* bytes, size_t size);
// The format with its article, "an MP3 audio"; "a file" when it is unknown.
std::string describedFormat(const FileFormat& format);
// The kind a file name's extension promises, compared without regard to case.
FileKind kindOfExtension(const std::string& path);
// The extension of the file's own name in lower case, without its dot; "" when it has none.
std::string extensionOf(const std::string& path);
// The letters a-z in upper case, as entry names and extensions are shown.
std::string upperCase(std::string text);
// "1.5 MB", "830 bytes": a size as refusals give it.
std::string sizeText(uint64_t bytes);
