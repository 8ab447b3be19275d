// The probe that chooses the run mode: the game when the optional sound library lies beside the program,
// has all six entries and reports version 3.3; the demo otherwise.
#include "game/game.h"
#include "game/library.h"
#include "platform/dynamic_library.h"
#include "shell/regular_file.h"
#include "shell/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

// A library that is there but refused is worth a line to its author; an absent one is the normal demo.
static void* refuse(const std::string& path, const char* why)
{
    std::fprintf(stderr, "%s: %s %s; playing the demo\n", programName, path.c_str(), why);
    optionalLibrary = nullptr;
    return nullptr;
}

static bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void* probeOptionalLibraryIn(const char* directory)
{
    optionalLibrary = nullptr;
    // Only an absolute path: dlopen would search the library path for a bare name.
    if (!directory || directory[0] != '/')
        return nullptr;
    std::string path = std::string(directory) + (directory[1] ? "/" : "") + libraryName(LibraryName::fileName);
    if (!fileExists(path))
        return nullptr;
    // dlopen would wait on a named pipe for ever; anything but a regular file is refused unopened.
    struct stat info;
    int fd = openRegularFile(path, info);
    if (fd == notRegularFile)
        return refuse(path, (std::string("is ") + fileTypeName(info.st_mode) + ", not a library").c_str());
    if (fd >= 0)
        close(fd);
    optionalLibrary = openLibrary(path);
    if (!optionalLibrary)
        return refuse(path, (std::string("does not load: ") + libraryError()).c_str());
    auto version = reinterpret_cast<SfxVersionEntry>(findLibraryEntry(optionalLibrary,
                                                                      libraryName(LibraryName::version)));
    if (!version)
        return refuse(path, "has no version entry");
    // The version must be 3.3 as a 32-bit float; a double 3.3 is another library's.
    float reported = version();
    if (reported != 3.3f) {
        char why[64];
        std::snprintf(why, sizeof why, "reports version %.9g as a 32-bit float, not 3.3", double(reported));
        return refuse(path, why);
    }
    void* entries[5];
    const LibraryName names[5] = {LibraryName::init, LibraryName::playSample, LibraryName::loadSample,
                                  LibraryName::loadSong, LibraryName::playSong};
    for (int i = 0; i < 5; ++i) {
        entries[i] = findLibraryEntry(optionalLibrary, libraryName(names[i]));
        if (!entries[i])
            return refuse(path, (std::string("has no entry ") + libraryName(names[i])).c_str());
    }
    versionEntry = version;
    initEntry = reinterpret_cast<SfxInitEntry>(entries[0]);
    playSampleEntry = reinterpret_cast<SfxPlaySampleEntry>(entries[1]);
    loadSampleEntry = reinterpret_cast<SfxLoadSampleEntry>(entries[2]);
    loadSongEntry = reinterpret_cast<SfxLoadSongEntry>(entries[3]);
    playSongEntry = reinterpret_cast<SfxPlaySongEntry>(entries[4]);
    return optionalLibrary;
}

bool optionalLibraryFileBeside()
{
    std::string directory = executableDirectory();
    if (directory.empty() || directory[0] != '/')
        return false;
    return fileExists(directory + (directory[1] ? "/" : "") + libraryFileName());
}

// Beside the program and nowhere else, so that no file in the folder the program is started from, or on
// the library path, runs as code.
void* probeOptionalLibrary()
{
    std::string directory = executableDirectory();
    return probeOptionalLibraryIn(directory.c_str());
}
