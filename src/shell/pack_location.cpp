// Where the real program finds its data pack: the one named on the command line, else the file the
// start-up names in the working directory, else the pack installed with the program.
#include "shell/platform.h"
#include "shell/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

static std::string namedPack, installedPack;

void setPackLocation(const std::string& named, const std::string& installed)
{
    namedPack = named;
    installedPack = installed;
}

static bool fileExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The working directory's file comes first, so that a pack of the user's own there is the one played; a
// name that is there but cannot be read is reported as such rather than passed over.
std::string packFilePath(const char* name)
{
    if (!namedPack.empty())
        return namedPack;
    std::string path = windowsFileName(name);
    if (installedPack.empty() || fileExists(path))
        return path;
    if (fileExists(installedPack))
        return installedPack;
    char directory[PATH_MAX];
    std::string here = getcwd(directory, sizeof directory) ? std::string(" (") + directory + ")" : "";
    std::string text = "cannot find the data pack: there is no '" + path + "' in the working directory" + here +
                       " and no installed pack " + installedPack + "; --data PACK names another";
    fatalError(text.c_str());
}
