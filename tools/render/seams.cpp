#include "seams.h"

#include "clock/clock.h"
#include "platform/signals.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string workspaceDir;
std::string playedPack;
std::vector<std::string> madeFolders;
bool quietMessages = false;

void removeWorkspace()
{
    if (workspaceDir.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(workspaceDir, ignored);
    forgetTemporary(workspaceDir);
    workspaceDir.clear();
}

void removeEmptyMadeFolders()
{
    // Innermost first; rmdir leaves a folder that holds anything.
    for (auto folder = madeFolders.rbegin(); folder != madeFolders.rend(); ++folder)
        rmdir(folder->c_str());
    madeFolders.clear();
}

// The loading picture is drawn into the back buffer like any frame; only rendered frames are read.
void presentFrame() {}

// The renderer knows from the clock which frame is the last: the first of part two above 3200.
void postQuit() {}

void showMessage(const char* title, const char* text)
{
    if (!quietMessages)
        std::fprintf(stderr, "afterglow-render: %s: %s\n", title, text);
}

void fatalError(const char* text)
{
    if (!quietMessages)
        std::fprintf(stderr, "afterglow-render: %s\n", text);
    removeWorkspace();
    removeEmptyMadeFolders();
    std::exit(1);
}

std::string packFilePath(const char*)
{
    return playedPack;
}

// The renderer's start-up runs in order on its one thread (each process that draws makes its own).
bool makeThreadGlContext()
{
    return false;
}

void releaseThreadGlContext() {}

// No clock thread: demoTime is set for every frame by the renderer.
void startClockThread() {}
