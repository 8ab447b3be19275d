#include "program/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static const char* checkedProgram = nullptr;

// Output lands in the buffer first, so a failure shows only at the flush; a write that failed earlier
// leaves its mark in the stream's error flag, not in errno.
static void closeStandardOutput()
{
    int error = std::fflush(stdout) != 0 ? errno : 0;
    bool failedBefore = std::ferror(stdout) != 0;
    if (std::fclose(stdout) != 0 && error == 0)
        error = errno;
    if (error == 0 && !failedBefore)
        return;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", checkedProgram,
                 error ? std::strerror(error) : "a write failed");
    _exit(1);
}

void checkStandardOutputAtExit(const char* program)
{
    if (!checkedProgram)
        std::atexit(closeStandardOutput);
    checkedProgram = program;
}
