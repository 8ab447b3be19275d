/*
 * Checks an archive in two passes that both append to the report's problems. The layout pass walks
 * the blocks, fills the entry list and checks headers; the content pass goes through that list, so
 * it has to run second. Entries are extracted by name rather than by position, so one that no
 * request can reach counts as a problem even if its data is intact.
 */
#include "verify.h"

#include "crc32.h"
#include "pack_file.h"
#include "writer.h"

#include "archive/archive_format.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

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

// Why the reader cannot give an entry back by its name, or empty when it can.
static std::string unreachableReason(const VerifyReport& report, size_t index)
{
    const ArchiveEntry& entry = report.entries[index];
    if (entry.nameTooLong)
        return "its name is longer than " + std::to_string(longestEntryName) + " bytes, so no request finds it";
    // The first entry of a name is the one found: of two entries with equal names, index 0 passes
    // and index 1 is reported. Earlier names that are too long are passed over, since they match
    // no request and hide nothing.
    for (size_t earlier = 0; earlier < index; ++earlier) {
        if (!report.entries[earlier].nameTooLong && namesEqual(entry.name, report.entries[earlier].name))
            return "an earlier entry has the same name, so this one is never extracted";
    }
    if (entry.unpackVersion < oldestUnpackVersion || entry.unpackVersion > newestUnpackVersion)
        return "it needs unpack version " + std::to_string(entry.unpackVersion) + "; only " +
               std::to_string(oldestUnpackVersion) + " to " + std::to_string(newestUnpackVersion) + " are read";
    return "";
}

// Needs the entries from verifyLayout and a decoder set by the caller; one decoder serves all the
// entries.
void verifyEntries(VerifyReport& report)
{
    for (size_t i = 0; i < report.entries.size(); ++i) {
        const ArchiveEntry& entry = report.entries[i];
        std::string name = printableName(entry.name);
        std::string reason = unreachableReason(report, i);
        if (!reason.empty()) {
            report.problems.push_back(name + ": " + reason);
            // Extracting anyway could return another entry's data under the same name and add a
            // misleading second problem.
            continue;
        }
        std::vector<uint8_t> bytes;
        uint32_t extracted = 0;
        if (!extractListedEntry(report.archive, *report.decoder, entry, entry.name, bytes, extracted)) {
            report.problems.push_back(name + ": " + std::to_string(entry.unpackedSize) +
                                      " bytes, too large to check");
            continue;
        }
        uint32_t crc = crc32Update(0, bytes.data(), bytes.size());
        // The size is compared first and the CRC only when it agrees, so a short extraction gives
        // one line instead of two.
        if (extracted != entry.unpackedSize)
            report.problems.push_back(name + ": extracts to " + std::to_string(extracted) + " bytes, its header says " +
                                      std::to_string(entry.unpackedSize));
        else if (crc != entry.fileCrc)
            report.problems.push_back(name + ": CRC-32 is " + hex32(crc) + ", its header says " + hex32(entry.fileCrc));
    }
}
