// Generation of the whole default content into a folder, group by group, with progress.
#pragma once

#include <string>

#include "content.h"

// Every entry, group by group in a fixed order; progress on standard output unless quiet.
std::vector<ContentEntry> makeContent(const ContentOptions& options, bool quiet);
// Writes every entry into dir (created if missing). False, with the reason printed, on a write failure.
bool generateContent(const std::string& dir, const ContentOptions& options, bool quiet);
