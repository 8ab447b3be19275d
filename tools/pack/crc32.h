// CRC-32 (the reflected 0xEDB88320 polynomial of zip and of the archive format), for the checksums the
// writer stores and the checker compares.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues crc (0 to start) over size bytes.
uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t size);
