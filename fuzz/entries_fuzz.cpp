// Any bytes as an archive image: the walk and the extraction of every entry it lists must stay inside the
// image and inside each destination, whatever the headers claim.
#include "archive/archive.h"
#include "assets/pack.h"

#include "pack_file.h"
#include "test_shell.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

constexpr uint32_t capacity = 4096;
constexpr uint8_t guard = 0xEE;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OwnDecoder decoder;
    // The messages naming refused entries pile up in the test shell otherwise.
    resetTestShell();
    std::vector<uint8_t> image(data, data + size);
    // Inputs read as the tools read them: plain archives as they are, anything else descrambled first.
    if (!isPlainArchive(image))
        descramblePack(image.data(), static_cast<uint32_t>(image.size()));
    const Archive archive = asArchive(image);

    std::vector<ArchiveEntry> entries;
    listAllEntries(archive, entries);
    // A name asked for gives the first entry that bears all of it, letters folded, so that entry's size
    // bounds it; an entry whose name is too long to hold matches no request, and a cut name asked for finds
    // only a later entry that bears it whole, or nothing.
    auto folded = [](const char* name) {
        std::string text = name;
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        return text;
    };
    std::map<std::string, uint32_t> firstSizes;
    for (const ArchiveEntry& entry : entries)
        if (!entry.nameTooLong)
            firstSizes.emplace(folded(entry.name), entry.unpackedSize);
    std::vector<uint8_t> destination(capacity + 64);
    for (const ArchiveEntry& entry : entries) {
        auto first = firstSizes.find(folded(entry.name));
        uint32_t unpackedSize = first == firstSizes.end() ? 0 : first->second;
        std::memset(destination.data(), guard, destination.size());
        uint32_t extracted = extractEntry(archive, *decoder.state, entry.name, destination.data(), capacity);
        if (extracted > capacity || extracted > unpackedSize)
            std::abort();
        for (size_t i = extracted; i < destination.size(); ++i)
            if (destination[i] != guard)
                std::abort();
    }
    return 0;
}
