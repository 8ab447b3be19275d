// Run-time loading of a shared library: the thin platform layer under the probe.
#pragma once

#include <string>

std::string executableDirectory();                    // of the running program; empty when unknown
void* openLibrary(const std::string& path);           // null when it does not load
void* findLibraryEntry(void* library, const char* name);  // null when the library has no such entry
const char* libraryError();                           // why the last open or lookup failed
