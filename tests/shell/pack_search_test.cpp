// Which pack a program plays when none is named: what stands under the name in the working directory,
// whether the installed pack is there, and what the message says where neither is.
#include "shell/pack_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each table row is set up as real files below a fresh temporary folder, then searchPack runs on
// it and its three result strings are compared with the row. Standing selects what is made under
// the relative name "data", while the row's flags decide about the installed pack and the one
// beside the program. Relative names depend on the working directory, which belongs to the whole
// process, so the fixture moves it before the rows run and restores it afterwards. The rows share
// one fixture, so the loop clears what the previous row left.
enum class Standing { nothing, file, linkToFile, folder, pipe, linkToNothing };

struct SearchCase {
    const char* what;
    Standing data;           // what stands under the name "data" in the working directory
    bool installedThere;     // the installed pack exists
    // When false, searchPack gets an empty installed path; the last row then expects "data" back
    // although nothing stands there.
    bool installedKnown;     // the program's folder can be told
    bool beside;             // a pack stands beside the program
    // "installed" is a marker: the loop swaps it for the full path, which is known only once the
    // temporary folder exists.
    const char* played;      // "data", "installed" or "" for none
    const char* passedOver;  // a fragment of the line, or "" for none
    const char* missing;     // a fragment of the message, or "" for none
};

void makeFile(const fs::path& path)
{
    std::ofstream(path) << "pack";
}

class PackSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the chosen name over the X's.
        char pattern[] = "/tmp/afterglow-pack-search-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        here = fs::current_path();
        fs::create_directory(root / "home");
        fs::create_directory(root / "program");
        fs::current_path(root / "home");
    }
    void TearDown() override
    {
        // Step out before deleting, or the process would be left in a removed folder and later
        // relative paths would fail.
        fs::current_path(here);
        fs::remove_all(root);
    }
    fs::path root, here;
};

TEST_F(PackSearchTest, WhatStandsUnderTheNameDecides)
{
    const SearchCase cases[] = {
        {"a regular file is the user's pack", Standing::file, true, true, false, "data", "", ""},
        {"a link to one is too", Standing::linkToFile, true, true, false, "data", "", ""},
        {"a folder is passed over", Standing::folder, true, true, false, "installed",
         "is a folder, not a data pack; playing the installed pack ", ""},
        {"a named pipe is passed over", Standing::pipe, true, true, false, "installed", "is a named pipe", ""},
        {"a link to nothing is passed over", Standing::linkToNothing, true, true, false, "installed",
         "is a link to nothing", ""},
        {"nothing: the installed pack, quietly", Standing::nothing, true, true, false, "installed", "", ""},
        {"nothing anywhere: the pack beside is suggested", Standing::nothing, false, true, true, "", "",
         "; --data PACK names another, such as the pack built beside this program: --data "},
        {"a folder and no installed pack", Standing::folder, false, true, false, "", "",
         "is a folder, not a data pack, and there is no installed pack "},
        {"nothing, and no folder of the program: the start-up names the file", Standing::nothing, false, false, true,
         "data", "", ""},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes a link itself, not its target, and accepts a missing name. Without it the second
        // row's create_symlink would throw on the first row's file.
        fs::remove_all("data");
        fs::remove_all(root / "program");
        fs::create_directory(root / "program");
        switch (c.data) {
        case Standing::nothing:
            break;
        case Standing::file:
            makeFile("data");
            break;
        case Standing::linkToFile:
            makeFile(root / "elsewhere");
            fs::create_symlink(root / "elsewhere", "data");
            break;
        case Standing::folder:
            fs::create_directory("data");
            break;
        case Standing::pipe:
            // Nothing ever writes to this pipe, so a search that opened it for plain reading would
            // block here.
            ASSERT_EQ(mkfifo("data", 0600), 0);
            break;
        case Standing::linkToNothing:
            fs::create_symlink(root / "gone", "data");
            break;
        }
        std::string installed = c.installedKnown ? (root / "program" / "installed-data").string() : "";
        // A row that sets installedThere needs installedKnown too, since the path is empty
        // otherwise.
        if (c.installedThere)
            makeFile(installed);
        std::string beside = (root / "program" / "data").string();
        if (c.beside)
            makeFile(beside);

        PackSearch found = searchPack("data", installed, beside);
        std::string played = std::string(c.played) == "installed" ? installed : c.played;
        EXPECT_EQ(found.path, played);
        // An empty fragment demands an empty string, so an unexpected line fails the row as well.
        if (*c.passedOver) {
            EXPECT_NE(found.passedOver.find(c.passedOver), std::string::npos) << found.passedOver;
        } else {
            EXPECT_EQ(found.passedOver, "");
        }
        if (*c.missing) {
            EXPECT_NE(found.missing.find(c.missing), std::string::npos) << found.missing;
            EXPECT_NE(found.missing.find(installed), std::string::npos) << "the installed pack is not named";
            EXPECT_NE(found.missing.find(fs::current_path().string()), std::string::npos) << "the folder is not named";
            // Checked both ways: the suggestion must carry the full path when a pack stands beside
            // the program, and must be absent when none does.
            EXPECT_EQ(found.missing.find("--data " + beside) != std::string::npos, c.beside) << found.missing;
        } else {
            EXPECT_EQ(found.missing, "");
        }
    }
}

}  // namespace
