/*
 * Brings data packs and plain archives to one form in memory and judges whether an output path may
 * be written. openPackFile loads a file, descrambles it in place if it lacks the plain marker, and
 * then checks the marker, so later code sees plain archive bytes through asArchive.
 * packOutputProblem applies the same recognition to just the first bytes of an existing output.
 */
#include "pack_file.h"

#include "archive/archive_format.h"
#include "assets/mesh.h"
#include "assets/pack.h"
#include "platform/signals.h"
#include "shell/file_kind.h"
#include "shell/output_rule.h"

#include <cstring>
#include <sys/stat.h>

// The result is built on the image's own buffer, so keep the vector alive and unresized while it
// is in use.
Archive asArchive(const std::vector<uint8_t>& image)
{
    return {image.data(), static_cast<uint32_t>(image.size())};
}

bool isPlainArchive(const std::vector<uint8_t>& bytes)
{
    // The size test comes first so that a shorter file is never compared past its end.
    return bytes.size() >= archiveMarkerSize && std::memcmp(bytes.data(), archiveMarker, archiveMarkerSize) == 0;
}

ArchiveWalk listAllEntries(const Archive& archive, std::vector<ArchiveEntry>& entries)
{
    // The first walk has no room for entries and serves only to count them; the second fills the
    // exact number.
    entries.resize(listEntries(archive, nullptr, 0).entryCount);
    return listEntries(archive, entries.data(), static_cast<uint32_t>(entries.size()));
}

std::string foldedName(const char* name)
{
    std::string folded;
    // Only a-z change, whatever the locale: "Photos.jpg" gives "PHOTOS.JPG", and bytes of accented
    // letters stay as they are.
    for (const char* p = name; *p; ++p)
        folded += *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 32) : *p;
    return folded;
}

bool holdsMeshEntry(const std::vector<uint8_t>& bytes)
{
    // A mesh is recognised by exclusion: no known format may claim the bytes, and the mesh check
    // must find no problem. The size test guards the 32-bit cast.
    return bytes.size() <= UINT32_MAX && !sniffFormat(bytes.data(), bytes.size()).name[0] &&
           checkMeshEntry(bytes.data(), uint32_t(bytes.size())).empty();
}

std::string printableName(const char* name)
{
    std::string shown;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and turn
    // into '?'.
    for (const char* p = name; *p; ++p)
        shown += (static_cast<uint8_t>(*p) < 0x20 || *p == 0x7F) ? '?' : *p;
    return shown;
}

bool openPackFile(const std::string& path, LoadedPack& pack, std::string& error)
{
    if (!readWholeFile(path, pack.image, error))
        return false;
    if (pack.image.size() < 4) {
        error = "'" + path + "' is " + std::to_string(pack.image.size()) +
                " bytes long, too short to be a data pack or an archive";
        return false;
    }
    pack.plain = isPlainArchive(pack.image);
    if (!pack.plain) {
        // Read before descramblePack rewrites the image. The top byte is widened to unsigned
        // first, as shifting 0x80 or more by 24 would overflow an int.
        pack.seed = pack.image[0] | pack.image[1] << 8 | pack.image[2] << 16 |
                    static_cast<uint32_t>(pack.image[3]) << 24;
        descramblePack(pack.image.data(), static_cast<uint32_t>(pack.image.size()));
    }
    // Any unrelated file of four bytes or more gets this far, descrambled into noise, and is
    // turned away here.
    if (const char* reason = archiveMarkerProblem(asArchive(pack.image))) {
        error = "'" + path + "' holds no archive: " + reason;
        return false;
    }
    return true;
}

// A data pack or an archive by its first bytes: the marker block's bytes after the seed, and the main
// header's block type, once descrambled when the file is not a plain archive.
static bool startsLikePack(const std::string& path)
{
    // Ten bytes reach just to the main header's type, at index 9: seven of marker, two of header
    // CRC, then the type.
    std::vector<uint8_t> head;
    if (!readFileHead(path, 10, head) || head.size() < 10)
        return false;
    // Bytes 4 to 6 of the marker block are never scrambled.
    if (std::memcmp(head.data() + 4, archiveMarker + 4, 3) != 0)
        return false;
    if (!isPlainArchive(head))
        descramblePack(head.data(), head.size());
    return head[archiveMarkerSize + 2] == mainBlock;
}

std::string packOutputProblem(const std::string& out, const std::vector<std::string>& inputs, bool force)
{
    if (std::string problem = outputPlaceProblem(out); !problem.empty())
        return problem;
    // Checked even with force, since replacing an input would destroy it.
    for (const std::string& input : inputs)
        if (sameFile(input, out))
            return "'" + out + "' is also one of the inputs";
    if (std::string link = force ? "" : linkProblem(out); !link.empty())
        return link;
    struct stat target;
    // A path that cannot be looked up counts as free to write.
    if (stat(out.c_str(), &target) != 0)
        return "";
    // Devices and pipes are written in place, and an empty file holds nothing to lose.
    if (force || !S_ISREG(target.st_mode) || target.st_size == 0 || startsLikePack(out))
        return "";
    return "'" + out + "' exists and is not a data pack or an archive (--force replaces it)";
}
