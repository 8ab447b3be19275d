// afterglow-assets pack: the default content with every file of a folder that is named after an entry
// converted into its place, packed, and checked as `afterglow-pack verify --demo` checks.
#pragma once

#include <string>

struct PackFolderOptions {
    std::string base;    // a folder of content to start from instead of generating the default
    bool store = false;  // store the entries without compressing them
    bool force = false;  // replace an OUT that is not a data pack or an archive
};

// Prints what it replaced and the check's figures; false, with the reason printed, on any refusal or a
// pack that fails the check, which is then not written.
bool packFolder(const std::string& dir, const std::string& outPath, const PackFolderOptions& options);
