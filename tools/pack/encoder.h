// How the pack writer packs each entry's bytes: stored, or compressed with the archive's version-2.0
// method (LZ or multimedia mode), optionally as one solid stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct EncodedEntry {
    std::vector<uint8_t> packed;  // the entry's packed data as it goes into the archive
    bool compressed = false;      // false: stored, and packed holds the bytes as they are
    bool continuesSolid = false;  // continues the previous compressed entry's decoder state
};

struct EncodeOptions {
    bool store = false;  // store every entry
    bool solid = false;  // one decoder state runs through all compressed entries
    // Told before each entry is compressed (a solid stream: before each attempt at the whole stream, with
    // entry the count of entries in it), with the bytes compressed so far and in all.
    void (*progress)(size_t entry, uint64_t done, uint64_t total, void* context) = nullptr;
    void* progressContext = nullptr;
};

// Encodes the entries in archive order. An entry is stored where compressing does not make it smaller.
std::vector<EncodedEntry> encodeEntries(const std::vector<std::vector<uint8_t>>& contents,
                                        const EncodeOptions& options);
