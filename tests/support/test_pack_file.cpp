/*
 * Puts a scrambled pack file into a temporary folder and takes it away again. The two functions
 * share the folder's path, so removal has to follow an install.
 */
#include "test_pack_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// mkdtemp overwrites the X's in place, so this has to be a writable array, and it serves one
// install per process.
static char folder[] = "/tmp/afterglow-demo-test-XXXXXX";

void installTestPack(const std::vector<PackEntry>& entries)
{
    std::vector<uint8_t> pack = writeArchive(entries, EncodeOptions{true, false});
    ASSERT_FALSE(pack.empty());
    scrambleArchive(pack, defaultPackSeed);
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    FILE* file = std::fopen("data", "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(pack.data(), 1, pack.size(), file), pack.size());
    std::fclose(file);
}

void removeTestPack()
{
    std::remove((std::string(folder) + "/data").c_str());
    // Leaves the folder before deleting it; rmdir also needs it empty, so the file goes first.
    ASSERT_EQ(chdir("/"), 0);
    rmdir(folder);
}

std::vector<uint8_t> mp3Lookalike(uint8_t fill)
{
    std::vector<uint8_t> bytes(1000, fill);
    bytes[0] = 'I';
    bytes[1] = 'D';
    bytes[2] = '3';
    return bytes;
}
