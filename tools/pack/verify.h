// The checks of `afterglow-pack verify`, over one archive. Each check adds one line per problem it finds, so
// further checks (of what the demo needs, say) add to the same report.
#pragma once

#include "archive/archive.h"

#include <cstdint>
#include <string>
#include <vector>

struct VerifyReport {
    Archive archive;                      // the archive checked
    DecoderState* decoder;                // what its entries are extracted with
    std::vector<ArchiveEntry> entries{};  // in archive order, as the reader walks them
    ArchiveWalk walk{};
    std::vector<std::string> problems{};  // one line each, naming the entry
};

// Walks the archive into report.entries and checks its start, its end and every block header's CRC.
void verifyLayout(VerifyReport& report);

// Extracts every entry by its name with the system's reader and compares size and CRC-32 with its header.
void verifyEntries(VerifyReport& report);

// Extracts the entry into bytes with a destination of exactly its size; false when it is too large to hold.
bool extractListedEntry(const Archive& archive, DecoderState& decoder, const ArchiveEntry& entry,
                        const char* requestedName, std::vector<uint8_t>& bytes, uint32_t& extracted);
