/*
 * Tells what a file holds in two independent ways: from its leading bytes, through fixed checks
 * and a signature table, and from the extension in its path. Neither route opens a file; callers
 * pass in bytes or a path, and nothing is kept between calls. The byte route yields a format whose
 * name and article are then joined into a phrase for messages. The extension route lowers the case
 * first, then searches lists of lower-case names.
 */
#include "shell/file_kind.h"

#include <initializer_list>
#include <cstdio>
#include <cstring>

namespace {

// The length comes from strlen, so a signature with a zero byte would be cut short there; such
// marks need memcmp with an explicit length. The size test comes first and keeps the comparison
// inside the buffer.
bool startsWith(const uint8_t* bytes, size_t size, const char* magic, size_t at = 0)
{
    size_t length = std::strlen(magic);
    return size >= at + length && std::memcmp(bytes + at, magic, length) == 0;
}

// An MPEG audio frame header: sync, a layer, a bit rate and a sample rate that are not reserved.
bool mpegFrame(const uint8_t* b, size_t size)
{
    // For example, FF FB 90 passes, while a JPEG's FF D8 fails because D8 & E0 is C0.
    return size >= 4 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x06) != 0 && (b[2] & 0xF0) != 0xF0 &&
           (b[2] & 0x0C) != 0x0C;
}

struct Magic {
    const char* bytes;
    size_t at;
    FileFormat format;
};

// The first match wins, so narrower signatures must stand before broader ones: the Opus and Vorbis
// marks at 28 before "OggS", and the M4A and M4B brands before plain "ftyp".
const Magic magics[] = {
    {"\x89PNG\r\n\x1a\n", 0, {FileKind::picture, "PNG picture"}},
    {"\xFF\xD8\xFF", 0, {FileKind::picture, "JPEG picture"}},
    {"GIF87a", 0, {FileKind::picture, "GIF picture"}},
    {"GIF89a", 0, {FileKind::picture, "GIF picture"}},
    {"WEBP", 8, {FileKind::picture, "WebP picture"}},
    {"WAVE", 8, {FileKind::audio, "WAV audio"}},
    {"AIFF", 8, {FileKind::audio, "AIFF audio", "an"}},
    {"fLaC", 0, {FileKind::audio, "FLAC audio"}},
    {"OpusHead", 28, {FileKind::audio, "Ogg Opus audio", "an"}},
    {"\x01vorbis", 28, {FileKind::audio, "Ogg Vorbis audio", "an"}},
    {"OggS", 0, {FileKind::audio, "Ogg audio", "an"}},
    {"ID3", 0, {FileKind::audio, "MP3 audio", "an"}},
    {"MThd", 0, {FileKind::song, "MIDI song"}},
    {"glTF", 0, {FileKind::model, "binary glTF model"}},
    {"Kaydara FBX Binary", 0, {FileKind::model, "FBX model", "an"}},
    {"ply\n", 0, {FileKind::model, "PLY model"}},
    {"ply\r\n", 0, {FileKind::model, "PLY model"}},
    // MP4's boxes: an audio-only file names itself M4A or M4B.
    {"ftypM4A ", 4, {FileKind::audio, "MP4 audio", "an"}},
    {"ftypM4B ", 4, {FileKind::audio, "MP4 audio", "an"}},
    {"ftyp", 4, {FileKind::video, "MP4 video", "an"}},
    {"\x1A\x45\xDF\xA3", 0, {FileKind::video, "Matroska video"}},
    {"AVI ", 8, {FileKind::video, "AVI video", "an"}},
    {"Rar!", 0, {FileKind::unknown, "plain archive"}},
};

}  // namespace

FileFormat sniffFormat(const uint8_t* bytes, size_t size)
{
    // TIFF's marks hold a zero byte; a bitmap's "BM" is common at the start of a text, so its header's own
    // size (12 bytes or more) is asked for too.
    if (size >= 4 && (std::memcmp(bytes, "II*\0", 4) == 0 || std::memcmp(bytes, "MM\0*", 4) == 0))
        return {FileKind::picture, "TIFF picture"};
    // Bytes 14 to 16 are the low part of the little-endian header size: a 40-byte header reads 28
    // 00 00 and passes.
    if (size >= 18 && bytes[0] == 'B' && bytes[1] == 'M' && bytes[14] >= 12 && bytes[15] == 0 && bytes[16] == 0)
        return {FileKind::picture, "BMP picture"};
    for (const Magic& magic : magics)
        if (startsWith(bytes, size, magic.bytes, magic.at))
            return magic.format;
    // Only a few bits are tested here, so the longer signatures get their chance first.
    if (mpegFrame(bytes, size))
        return {FileKind::audio, "MP3 audio", "an"};
    // A data pack's seed and scrambling leave bytes 4 to 6 of the archive's marker as they are.
    if (size >= 7 && std::memcmp(bytes + 4, "\x1a\x07\x00", 3) == 0)
        return {FileKind::unknown, "data pack"};
    // Kind unknown with an empty name means nothing matched; a RAR archive or a data pack is also
    // of unknown kind but has a name.
    return {};
}

std::string describedFormat(const FileFormat& format)
{
    return format.name[0] ? std::string(format.article) + " " + format.name : "a file";
}

std::string extensionOf(const std::string& path)
{
    size_t dot = path.rfind('.'), slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

std::string upperCase(std::string text)
{
    // Only ASCII letters change, whatever the locale, so the bytes of UTF-8 characters stay
    // intact.
    for (char& c : text)
        c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

FileKind kindOfExtension(const std::string& path)
{
    struct Extensions {
        FileKind kind;
        std::initializer_list<const char*> names;
    };
    static const Extensions known[] = {
        {FileKind::picture, {"png", "jpg", "jpeg", "webp", "tif", "tiff", "bmp", "gif"}},
        {FileKind::audio, {"wav", "flac", "ogg", "oga", "opus", "mp3", "aif", "aiff"}},
        {FileKind::model, {"gltf", "glb", "obj", "fbx", "stl", "ply", "3ds", "dae", "blend", "x", "off", "ase", "lwo",
                           "ms3d", "3mf", "x3d", "ac", "md2", "md5mesh", "smd", "b3d"}},
        {FileKind::video, {"mp4", "m4v", "mkv", "webm", "mov", "avi"}},
        {FileKind::song, {"mid", "midi"}},
    };
    // Without an extension this is empty, which equals no listed name, so the result is unknown.
    std::string extension = extensionOf(path);
    for (const Extensions& list : known)
        for (const char* name : list.names)
            if (extension == name)
                return list.kind;
    return FileKind::unknown;
}

std::string sizeText(uint64_t bytes)
{
    char text[40];
    // Units are decimal and change at five digits: 9999 gives "9999 bytes", 10000 gives "10.0 kB"
    // and 10000000 gives "10.0 MB".
    if (bytes < 10000)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (bytes < 10000000)
        std::snprintf(text, sizeof text, "%.1f kB", bytes / 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}
