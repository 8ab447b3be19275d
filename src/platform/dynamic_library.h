// Run-time loading of a shared library, and the running program's own folder: the thin platform layer under
// the sound library's probe and the search for the installed pack.
#pragma once

#include <string>

std::string executableDirectory();                    // of the running program; empty when unknown
void* openLibrary(const std::string& path);           // null when it does not load
void* findLibraryEntry(void* library, const char* name);  // null when the library has no such entry
const char* libraryError();                           // why the last open or lookup failed
