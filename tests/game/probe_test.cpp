// The name table and the probe that chooses the run mode, against stand-in libraries built beside this
// test, each in a folder of its own under probe/.
#include "game/game.h"
#include "game/library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Tests append "/" and a variant's folder name, as in probeFolders + "/float33". The path has to
// be absolute, since the probe turns down a relative folder.
const std::string probeFolders = PROBE_LIBRARY_DIR;

// Needs the block still scrambled on entry. It calls the descrambling twice and so leaves the
// block as it found it, which the Probe fixture's own pair of calls relies on when both run in one
// process.
TEST(LibraryNames, AreScrambledUntilDescrambledOnce)
{
    // Copied before the first pass, because descrambling changes the block in place and the last
    // check compares against these bytes.
    const std::string block(libraryNameBlock.begin(), libraryNameBlock.end());
    EXPECT_EQ(block.size(), 154u);
    EXPECT_EQ(block.find("afterglow"), std::string::npos) << "the names are readable before descrambling";
    EXPECT_STREQ(libraryName(LibraryName::playSong), "") << "a scrambled block has no names to read";
    EXPECT_EQ(libraryFileName(), "afterglow-sfx.so") << "the file name is there before descrambling";

    descrambleLibraryNames();
    const std::pair<LibraryName, const char*> names[] = {
        {LibraryName::fileName, "afterglow-sfx.so"},          {LibraryName::version, "afterglowSfxVersion"},
        {LibraryName::init, "afterglowSfxInit"},              {LibraryName::playSample, "afterglowSfxPlaySample"},
        {LibraryName::loadSample, "afterglowSfxLoadSample"}, {LibraryName::loadSong, "afterglowSfxLoadSong"},
        {LibraryName::playSong, "afterglowSfxPlaySong"},
    };
    for (auto [which, name] : names)
        EXPECT_STREQ(libraryName(which), name);

    // Unlike libraryName, which reads the block as it stands, libraryFileName gives the same
    // answer in either state.
    EXPECT_EQ(libraryFileName(), "afterglow-sfx.so") << "and after";

    descrambleLibraryNames();
    EXPECT_EQ(std::string(libraryNameBlock.begin(), libraryNameBlock.end()), block)
        << "a second pass scrambles the names again";
}

// The names are readable during each probe and scrambled again afterwards, as the block starts.
class Probe : public testing::Test {
protected:
    // Descrambling is its own inverse, so the same call opens and closes each test. GoogleTest
    // runs TearDown even after a failed ASSERT, which keeps the calls paired.
    void SetUp() override { descrambleLibraryNames(); }
    void TearDown() override { descrambleLibraryNames(); }
};

struct ProbeCase {
    // Doubles as the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* folder;  // under probe/
    bool selectsGame;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* out)
{
    *out << c.folder;
}

class ProbeVariants : public Probe, public testing::WithParamInterface<ProbeCase> {};

// The game only for a complete library whose version is 3.3 as a 32-bit float.
TEST_P(ProbeVariants, ChoosesTheRunMode)
{
    const ProbeCase& c = GetParam();
    void* library = probeOptionalLibraryIn((probeFolders + "/" + c.folder).c_str());
    // Holds for refusals too: the global must be null then, even if an earlier probe in this
    // process had set it.
    EXPECT_EQ(library, optionalLibrary);
    if (!c.selectsGame) {
        EXPECT_EQ(library, nullptr) << c.folder << " chose the game";
        return;
    }
    ASSERT_NE(library, nullptr) << c.folder << " left the demo";
    // An exact comparison works because both sides are floats; 3.3 as a double would differ from
    // 3.3f.
    EXPECT_EQ(versionEntry(), 3.3f);
    EXPECT_EQ(initEntry(44100, 64, 1), 41) << "the entry is not the stand-in's";
    for (void* entry : {reinterpret_cast<void*>(playSampleEntry), reinterpret_cast<void*>(loadSampleEntry),
                        reinterpret_cast<void*>(loadSongEntry), reinterpret_cast<void*>(playSongEntry)})
        EXPECT_NE(entry, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Game, ProbeVariants,
                         testing::Values(ProbeCase{"float33", true}, ProbeCase{"float329", false},
                                         ProbeCase{"float331", false}, ProbeCase{"double33", false},
                                         ProbeCase{"noVersion", false}, ProbeCase{"noPlaySong", false},
                                         ProbeCase{"absent", false}),
                         [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.folder; });

TEST_F(Probe, TakesNoLibraryFromTheWorkingDirectory)
{
    // A complete library of the right version lies in the working directory, none beside this program.
    std::string folder = probeFolders + "/float33";
    // Shows that this library is acceptable, so the null below can only come from where the probe
    // looks. It also leaves optionalLibrary set, which makes the final null check meaningful.
    ASSERT_NE(probeOptionalLibraryIn(folder.c_str()), nullptr);
    std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    void* found = probeOptionalLibrary();
    // The working directory belongs to the whole process, so it is put back before any check.
    std::filesystem::current_path(before);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(optionalLibrary, nullptr);
}

TEST_F(Probe, TakesOnlyAnAbsoluteFolder)
{
    std::filesystem::path before = std::filesystem::current_path();
    // From here "float33" does lead to the complete library, so a null result is due to the
    // relative path and not to a missing file.
    std::filesystem::current_path(probeFolders);
    void* found = probeOptionalLibraryIn("float33");
    std::filesystem::current_path(before);
    EXPECT_EQ(found, nullptr);
}

TEST_F(Probe, RefusesAFileThatIsNoLibrary)
{
    // The process id keeps test processes running side by side out of each other's folder.
    std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("probe-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    FILE* file = std::fopen((folder / "afterglow-sfx.so").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not a shared library\n", file);
    // Closing flushes the text, so the probe meets a file with contents rather than an empty one.
    std::fclose(file);
    testing::internal::CaptureStderr();
    void* found = probeOptionalLibraryIn(folder.c_str());
    std::string said = testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(folder);
    EXPECT_EQ(found, nullptr);
    EXPECT_NE(said.find("afterglow-sfx.so does not load"), std::string::npos) << said;
}

}  // namespace
