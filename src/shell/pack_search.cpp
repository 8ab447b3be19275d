#include "shell/pack_search.h"

#include "platform/dynamic_library.h"
#include "shell/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

// What stands under the name when it is no regular file ("a folder"); "" for a regular file, and for one
// whose kind cannot be told, which the start-up then reports as it opens it.
static std::string notARegularFile(const std::string& path, bool& exists)
{
    struct stat info;
    exists = lstat(path.c_str(), &info) == 0;
    if (!exists)
        return "";
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ELOOP ? "a link to nothing" : "";
    return S_ISREG(info.st_mode) ? "" : fileTypeName(info.st_mode);
}

static bool isRegularFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

PackSearch searchPack(const std::string& name, const std::string& installed, const std::string& beside)
{
    bool exists = false;
    std::string kind = notARegularFile(name, exists);
    // A regular file is the pack of the user's own, even one that cannot be read or is no pack: the start-up
    // says so rather than play another. Anything else under the name (a folder called data in the home
    // folder, where desktops start programs) is passed over.
    if (exists && kind.empty())
        return {name, "", ""};
    if (!exists && installed.empty())
        return {name, "", ""};
    char directory[PATH_MAX];
    std::string here = std::string("the working directory") +
                       (getcwd(directory, sizeof directory) ? std::string(" (") + directory + ")" : "");
    std::string standing = "'" + name + "' in " + here + " is " + kind + ", not a data pack";
    struct stat info;
    if (!installed.empty() && lstat(installed.c_str(), &info) == 0)
        return {installed, kind.empty() ? "" : standing + "; playing the installed pack " + installed, ""};
    std::string noInstalled =
        "no installed pack " + (installed.empty() ? std::string("(this program's folder is unknown)") : installed);
    std::string text = "cannot find the data pack: " +
                       (kind.empty() ? "there is no '" + name + "' in " + here + " and " + noInstalled
                                     : standing + ", and there is " + noInstalled) +
                       "; --data PACK names another";
    if (isRegularFile(beside) && beside != installed)
        text += ", such as the pack built beside this program: --data " + beside;
    return {"", "", text};
}

std::string installedPackPath(const char* fromProgram)
{
    std::string directory = executableDirectory();
    if (directory.empty())
        return {};
    return (std::filesystem::path(directory) / fromProgram).lexically_normal().string();
}

std::string packBesideProgram()
{
    std::string directory = executableDirectory();
    return directory.empty() ? std::string{} : directory + "/data";
}
