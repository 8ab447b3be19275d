#include "verify.h"

#include "crc32.h"
#include "pack_file.h"
#include "writer.h"

#include "archive/archive_format.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>

// A destination larger than this is not reserved for a check: no real entry comes near it, and a damaged
// header may claim up to 4 GiB.
constexpr uint32_t largestChecked = 1u << 30;

// Eight digits and the terminator fit the 12 bytes.
static std::string hex32(uint32_t value)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

static bool storedHeaderCrcMatches(const Archive& archive, int64_t position, uint32_t size, uint16_t stored)
{
    // The size test comes first because headerCrc skips the 2-byte CRC field and subtracts 2 from
    // the size. The sum is 64-bit, so a large claimed size cannot wrap around and pass the bound.
    return size >= 2 && position + size <= archive.size && headerCrc(archive.image + position, size) == stored;
}

static void checkArchiveStart(VerifyReport& report)
{
    const ArchiveWalk& walk = report.walk;
    const uint8_t* image = report.archive.image;
    if (walk.end == WalkEnd::noArchive) {
        report.problems.push_back(report.archive.size >= sizeof olderLayoutMarker &&
                                          std::memcmp(image, olderLayoutMarker, sizeof olderLayoutMarker) == 0
                                      ? "the archive starts with the older layout's marker, which is not read"
                                      : "no archive: too short for the marker block and the main header");
        // The checks below read bytes of the marker and the main header, which such an archive may
        // not have.
        return;
    }
    // Bytes 0..3 of a data pack hold its seed; the rest of the marker is the same in both.
    if (std::memcmp(image + 4, archiveMarker + 4, archiveMarkerSize - 4) != 0)
        report.problems.push_back("the marker block is damaged");
    // The type byte follows the header's 2-byte CRC.
    if (image[archiveMarkerSize + 2] != mainBlock)
        report.problems.push_back("the main header's block type is not 0x73");
    // A size below the fixed part gets its own message, and the CRC over that size is then not
    // tried.
    if (walk.mainHeaderSize < mainHeaderFixedSize)
        report.problems.push_back("the main header's size " + std::to_string(walk.mainHeaderSize) +
                                  " is below its 13 fixed bytes");
    else if (!storedHeaderCrcMatches(report.archive, archiveMarkerSize, walk.mainHeaderSize, walk.mainHeaderCrc))
        report.problems.push_back("the main header's CRC does not match");
}

static void checkArchiveEnd(VerifyReport& report)
{
    const ArchiveWalk& walk = report.walk;
    std::string at = " at offset " + std::to_string(walk.endPosition);
    if (walk.end == WalkEnd::subblock)
        report.problems.push_back("a subblock" + at + " ends every search; nothing after it can be extracted");
    else if (walk.end == WalkEnd::brokenBlock)
        report.problems.push_back("a broken block header" + at + " ends every search");
    else if (walk.end == WalkEnd::imageEnd && static_cast<uint32_t>(walk.endPosition) > report.archive.size)
        report.problems.push_back("the last block runs " +
                                  std::to_string(walk.endPosition - int64_t{report.archive.size}) +
                                  " bytes past the end of the archive");
}

void verifyLayout(VerifyReport& report)
{
    // Has to come first: the checks below read the walk and the entries it fills in.
    report.walk = listAllEntries(report.archive, report.entries);
    checkArchiveStart(report);
    for (const ArchiveEntry& entry : report.entries) {
        // A mismatch is noted and the loop goes on, so one damaged header does not hide the next.
        if (!storedHeaderCrcMatches(report.archive, entry.headerPosition, entry.headerSize, entry.headerCrc))
            report.problems.push_back(printableName(entry.name) + ": the header's CRC does not match");
    }
    checkArchiveEnd(report);
    // An archive without a start has already been reported, so it gets no second line for having
    // no entries.
    if (report.entries.empty() && report.walk.end != WalkEnd::noArchive)
        report.problems.push_back("no file entry can be reached");
}

bool extractListedEntry(const Archive& archive, DecoderState& decoder, const ArchiveEntry& entry,
                        const char* requestedName, std::vector<uint8_t>& bytes, uint32_t& extracted)
{
    // Exactly 1 GiB still passes.
    if (entry.unpackedSize > largestChecked)
        return false;
    // Not zero-filled: a damaged header may claim a gigabyte for an entry that yields a few bytes, and the
    // pages the reader does not write are never touched.
    std::unique_ptr<uint8_t[]> destination(new (std::nothrow) uint8_t[entry.unpackedSize]);
    // A failed allocation gives the same answer as an entry over the limit, so callers report both
    // as too large.
    if (!destination)
        return false;
    // The lookup goes by requestedName; entry only sets the room available.
    extracted = extractEntry(archive, decoder, requestedName, destination.get(), entry.unpackedSize);
    // Only what was extracted is copied, so bytes.size() equals extracted and the unwritten rest
    // is never read.
    bytes.assign(destination.get(), destination.get() + extracted);
    return true;
}

// Why the reader cannot give an entry back by its name, or empty when it can. earlierNames holds the folded
// names of the entries before it that a request can find.
static std::string unreachableReason(const ArchiveEntry& entry, std::unordered_set<std::string>& earlierNames)
{
    if (entry.nameTooLong)
        return "its name is longer than " + std::to_string(longestEntryName) + " bytes, so no request finds it";
    if (!earlierNames.insert(foldedName(entry.name)).second)
        return "an earlier entry has the same name, so this one is never extracted";
    if (entry.unpackVersion < oldestUnpackVersion || entry.unpackVersion > newestUnpackVersion)
        return "it needs unpack version " + std::to_string(entry.unpackVersion) + "; only " +
               std::to_string(oldestUnpackVersion) + " to " + std::to_string(newestUnpackVersion) + " are read";
    return "";
}

// Every entry is extracted in one walk, as its name would extract it, so that a pack of many entries takes
// time in proportion to its size rather than to the square of its entries.
void verifyEntries(VerifyReport& report)
{
    // Each entry's problem, if any, so that the report names them in the archive's order.
    std::vector<std::string> problems(report.entries.size());
    std::vector<bool> checked(report.entries.size());
    std::unordered_set<std::string> names;
    for (size_t i = 0; i < report.entries.size(); ++i) {
        const ArchiveEntry& entry = report.entries[i];
        std::string reason = unreachableReason(entry, names);
        if (!reason.empty())
            problems[i] = reason;
        else if (entry.unpackedSize > largestChecked)
            problems[i] = std::to_string(entry.unpackedSize) + " bytes, too large to check";
        else
            checked[i] = true;
    }
    // Not zero-filled: a damaged header may claim a gigabyte for an entry that yields a few bytes, and the
    // pages the reader does not write are never touched. One byte more, so that an empty entry has a place.
    std::unique_ptr<uint8_t[]> destination;
    EntrySink sink{
        .destination = [&](uint32_t index, uint32_t size) -> uint8_t* {
            if (index >= checked.size() || !checked[index])
                return nullptr;
            destination.reset(new (std::nothrow) uint8_t[size_t{size} + 1]);
            if (!destination)
                problems[index] = std::to_string(size) + " bytes, too large to check";
            return destination.get();
        },
        .extracted = [&](uint32_t index, uint32_t extracted) {
            const ArchiveEntry& entry = report.entries[index];
            uint32_t crc = crc32Update(0, destination.get(), extracted);
            destination.reset();
            if (extracted != entry.unpackedSize)
                problems[index] = "extracts to " + std::to_string(extracted) + " bytes, its header says " +
                                  std::to_string(entry.unpackedSize);
            else if (crc != entry.fileCrc)
                problems[index] = "CRC-32 is " + hex32(crc) + ", its header says " + hex32(entry.fileCrc);
        },
    };
    extractEveryEntry(report.archive, *report.decoder, sink);
    for (size_t i = 0; i < problems.size(); ++i)
        if (!problems[i].empty())
            report.problems.push_back(printableName(report.entries[i].name) + ": " + problems[i]);
}
