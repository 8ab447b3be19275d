// Signals in a web page: none come, and no child process is started; temporary files are made in the
// page's own file system, which goes with the page.
#include "platform/signals.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

void endOnSignals(const char*, void (*)(int)) {}

void exitForSignal(int signal)
{
    std::fflush(stderr);
    _exit(128 + signal);
}

bool makeTemporaryFile(std::string& pattern, int suffixLength, int& fd)
{
    fd = mkstemps(pattern.data(), suffixLength);
    return fd >= 0;
}

bool makeTemporaryFolder(std::string& pattern)
{
    return mkdtemp(pattern.data()) != nullptr;
}

void forgetTemporary(const std::string&) {}
bool killOnSignal(pid_t) { return true; }
void spareOnSignal(pid_t) {}
