// The game's sound library in the page: its six entries are linked into the program, and the probe finds
// them here by name instead of in a shared library beside the program. The page's game mode puts the
// library's file name in the program's folder, "/", which is where the probe looks.
#include "game/dynamic_library.h"
#include "game/sfx_entries.h"
#include "platform/web/web_platform.h"

#include <cstring>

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
static bool gameMode = false;

void playGame()
{
    gameMode = true;
}

// The demo's page has no folder of its own, so the probe finds no library and the demo plays.
std::string executableDirectory()
{
    return gameMode ? "/" : "";
}

void* openLibrary(const std::string&)
{
    return &builtInLibrary;
}

void* findLibraryEntry(void*, const char* name)
{
    for (const BuiltInEntry& entry : builtInEntries)
        if (!std::strcmp(entry.name, name))
            return entry.entry;
    return nullptr;
}

const char* libraryError()
{
    return "";
}
