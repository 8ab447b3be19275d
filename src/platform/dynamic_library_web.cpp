// Libraries in a web page, which loads none at run time: the game's sound library is linked into the page,
// and its entries are found here by name. The program's folder is the root of the page's file system,
// where the page puts the pack, and the library's file where the page plays the game.
#include "platform/dynamic_library.h"

#include <cstdint>
#include <cstring>

// The sound library's entries (plugin/sfx), as game/sfx_entries.h declares their types.
extern "C" {
float afterglowSfxVersion();
int32_t afterglowSfxInit(int32_t frequency, int32_t channels, int32_t flags);
int32_t afterglowSfxPlaySample(int32_t channel, uint32_t sample);
uint32_t afterglowSfxLoadSample(int32_t slot, const void* data, uint32_t mode, uint32_t length);
uint32_t afterglowSfxLoadSong(const void* data, uint32_t length);
int32_t afterglowSfxPlaySong(uint32_t song);
}

struct BuiltInEntry {
    const char* name;
    void* entry;
};

static const BuiltInEntry builtInEntries[] = {
    {"afterglowSfxVersion", reinterpret_cast<void*>(&afterglowSfxVersion)},
    {"afterglowSfxInit", reinterpret_cast<void*>(&afterglowSfxInit)},
    {"afterglowSfxPlaySample", reinterpret_cast<void*>(&afterglowSfxPlaySample)},
    {"afterglowSfxLoadSample", reinterpret_cast<void*>(&afterglowSfxLoadSample)},
    {"afterglowSfxLoadSong", reinterpret_cast<void*>(&afterglowSfxLoadSong)},
    {"afterglowSfxPlaySong", reinterpret_cast<void*>(&afterglowSfxPlaySong)},
};

static int builtInLibrary;

std::string executableDirectory()
{
    return "/";
}

void* openLibrary(const std::string&)
{
    return &builtInLibrary;
}

void* findLibraryEntry(void* library, const char* name)
{
    if (library != &builtInLibrary)
        return nullptr;
    for (const BuiltInEntry& entry : builtInEntries)
        if (!std::strcmp(entry.name, name))
            return entry.entry;
    return nullptr;
}

const char* libraryError()
{
    return "the page has no such library";
}
