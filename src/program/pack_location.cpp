// Where the real program finds its data pack: the one named on the command line, else what searchPack
// takes, the file the start-up names in the working directory or the pack installed with the program.
#include "program/program.h"
#include "shell/pack_search.h"
#include "shell/shell.h"

static std::string namedPack, installedPack, besidePack;

void setPackLocation(const std::string& named, const std::string& installed, const std::string& beside)
{
    namedPack = named;
    installedPack = installed;
    besidePack = beside;
}

std::string packFilePath(const char* name)
{
    if (!namedPack.empty())
        return namedPack;
    PackSearch found = searchPack(windowsFileName(name), installedPack, besidePack);
    if (found.path.empty())
        fatalError(found.missing.c_str());
    // The start-up asks once; the line is held with the loads' messages when they run ahead.
    if (!found.passedOver.empty())
        reportLine((std::string(programName) + ": " + found.passedOver).c_str());
    return found.path;
}
