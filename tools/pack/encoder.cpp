#include "encoder.h"

// Until the compressor exists every entry is stored.
std::vector<EncodedEntry> encodeEntries(const std::vector<std::vector<uint8_t>>& contents, const EncodeOptions&)
{
    std::vector<EncodedEntry> entries;
    for (const std::vector<uint8_t>& content : contents)
        entries.push_back({content, false, false});
    return entries;
}
