#include "pack_file.h"

#include "archive/archive_format.h"
#include "assets/pack.h"
#include "shell/signals.h"

#include <cstring>

Archive asArchive(const std::vector<uint8_t>& image)
{
    return {image.data(), static_cast<uint32_t>(image.size())};
}

bool isPlainArchive(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= archiveMarkerSize && std::memcmp(bytes.data(), archiveMarker, archiveMarkerSize) == 0;
}

ArchiveWalk listAllEntries(const Archive& archive, std::vector<ArchiveEntry>& entries)
{
    entries.resize(listEntries(archive, nullptr, 0).entryCount);
    return listEntries(archive, entries.data(), static_cast<uint32_t>(entries.size()));
}

std::string printableName(const char* name)
{
    std::string shown;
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
        pack.seed = pack.image[0] | pack.image[1] << 8 | pack.image[2] << 16 |
                    static_cast<uint32_t>(pack.image[3]) << 24;
        descramblePack(pack.image.data(), static_cast<uint32_t>(pack.image.size()));
    }
    return true;
}
