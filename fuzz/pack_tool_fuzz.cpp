// Any file given to afterglow-pack: list, verify and extract read it with the tool's own readers and end
// with exit code 0 or 1, whatever the file holds.
#include "commands.h"
#include "pack_file.h"

#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern const char* const toolName = "afterglow-pack";

// An entry's header may claim up to a gigabyte, which the tool reserves without touching it; under
// AddressSanitizer every byte reserved costs shadow memory to set up and to clear again, which made such
// claims nearly all of the time an input took. Allocations above 64 MB fail here instead, as they may on a
// small machine, and the tool names the entry as too large to extract.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

static std::string inputPath;
static int inputFile = -1;

static void removeInput()
{
    unlink(inputPath.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("TMPDIR");
    inputPath = std::string(folder && *folder ? folder : "/tmp") + "/pack_tool_fuzz-XXXXXX";
    inputFile = mkstemp(inputPath.data());
    fuzzRequire(inputFile >= 0, "cannot make the temporary input file");
    std::atexit(removeInput);
    // What the commands print is not looked at; their messages on standard error stay.
    fuzzRequire(std::freopen("/dev/null", "w", stdout) != nullptr, "cannot silence standard output");
    return 0;
}

static void requireExitCode(int code, const char* command)
{
    if (code != 0 && code != 1) {
        std::fprintf(stderr, "afterglow-pack %s exited with %d\n", command, code);
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzRequire(ftruncate(inputFile, 0) == 0 && pwrite(inputFile, data, size, 0) == ssize_t(size),
                "cannot write the temporary input file");
    requireExitCode(listCommand(Invocation{{inputPath}, {}}), "list");
    requireExitCode(verifyCommand(Invocation{{inputPath}, {}}), "verify");

    LoadedPack pack;
    std::string error;
    if (!openPackFile(inputPath, pack, error))
        return 0;
    std::vector<ArchiveEntry> entries;
    listAllEntries(asArchive(pack.image), entries);
    if (entries.empty())
        return 0;
    // The last entry: its extraction walks past every other one.
    requireExitCode(extractCommand(Invocation{{inputPath, entries.back().name}, {}}), "extract");
    return 0;
}
