/*
 * Wraps dlopen, dlsym and dlerror, and finds the program's folder through the /proc/self/exe link.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

std::string executableDirectory()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink cuts a long path without an error, so a completely filled buffer counts as
    // truncated.
    if (length <= 0 || length == ssize_t(sizeof path))
        return {};
    std::string exe(path, size_t(length));
    size_t slash = exe.rfind('/');
    // /opt/demo/game gives /opt/demo; /game keeps its slash and gives /.
    return slash == std::string::npos ? std::string{} : exe.substr(0, slash == 0 ? 1 : slash);
}

void* openLibrary(const std::string& path)
{
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* findLibraryEntry(void* library, const char* name)
{
    return library ? dlsym(library, name) : nullptr;
}

const char* libraryError()
{
    // dlerror clears the error it returns, so asking twice gives "unknown error".
    const char* error = dlerror();
    return error ? error : "unknown error";
}
