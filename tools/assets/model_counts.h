// The counts a model file announces in its header, checked against the bytes that follow before any reader
// allocates for them: a PLY file's elements, an OFF file's vertices and faces. A few hundred bytes claiming
// two billion vertices would otherwise have the reader fill gigabytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True when the file is neither format or its counts fit its size; false with the reason.
bool modelCountsFit(const std::vector<uint8_t>& bytes, std::string& error);
