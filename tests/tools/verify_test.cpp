// The checks of `afterglow-pack verify` over damaged archives: each damage is found and named.
#include "pack_file.h"
#include "verify.h"
#include "writer.h"

#include "test_shell.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Each test builds a small archive in memory, damages it or gives it awkward names, and compares
// the problem lines. Every report borrows this one decoder state.
OwnDecoder decoder;

// Both checks add to the same list, so their order here sets the order of the expected lines.
std::vector<std::string> problemsOf(Bytes& image)
{
    VerifyReport report{asArchive(image), decoder.state.get()};
    verifyLayout(report);
    verifyEntries(report);
    return report.problems;
}

// Stored, so that the offsets are plain. ONE.TXT: header at 20, name at 52, data at 59..158; TWO.BIN: header at 159, data at 198..247.
Bytes twoEntries()
{
    // The marker and main header take 7 + 13 = 20 bytes, each file header 32 + 7 for the name, so
    // the image ends at 59 + 100 + 39 + 50 = 248.
    return writeArchive({{"ONE.TXT", Bytes(100, 'o')}, {"TWO.BIN", Bytes(50, 't')}}, {.store = true});
}

TEST(Verify, FindsAndNamesEachDamage)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::vector<std::string> expected;  // a part of each problem line: the layout's first, then the entries'
    };
    // Offsets within a file header: 5 is the low byte of its size, 11 that of the unpacked size,
    // so 50 becomes 49. The appended subblock has type 0x77 and size 7.
    const Case cases[] = {
        {"nothing", [](Bytes&) {}, {}},
        {"a data byte", [](Bytes& a) { a[80] ^= 1; }, {"ONE.TXT: CRC-32 is "}},
        {"a name byte", [](Bytes& a) { a[52] = 'P'; }, {"PNE.TXT: the header's CRC does not match"}},
        {"a size field", [](Bytes& a) { a[159 + 11] = 49; },
         {"TWO.BIN: the header's CRC does not match", "TWO.BIN: CRC-32 is "}},
        {"the main header", [](Bytes& a) { a[15] = 1; }, {"the main header's CRC does not match"}},
        {"the marker block", [](Bytes& a) { a[5] = 0; }, {"the marker block is damaged"}},
        {"the end cut off", [](Bytes& a) { a.resize(a.size() - 10); },
         {"the last block runs 10 bytes past the end", "TWO.BIN: extracts to 40 bytes, its header says 50"}},
        {"a subblock after the entries", [](Bytes& a) { a.insert(a.end(), {0, 0, 0x77, 0, 0, 7, 0}); },
         {"a subblock at offset 248 ends every search"}},
        {"a header size below 7", [](Bytes& a) { a[159 + 5] = 6; },
         {"a broken block header at offset 159 ends every search"}},
    };
    for (const Case& c : cases) {
        Bytes image = twoEntries();
        c.damage(image);
        std::vector<std::string> problems = problemsOf(image);
        // Stops the test on a differing count, since the loop below indexes expected by problem.
        ASSERT_EQ(problems.size(), c.expected.size()) << c.what << (problems.empty() ? "" : ": " + problems[0]);
        for (size_t i = 0; i < problems.size(); ++i)
            EXPECT_NE(problems[i].find(c.expected[i]), std::string::npos) << c.what << ": got " << problems[i];
    }
}

TEST(Verify, NamesEntriesTheReaderCanNeverReturn)
{
    // A.TXT and a.txt count as one name. The 260-byte name fits a header but is reported cut to
    // 259.
    Bytes image = writeArchive({{"A.TXT", {'1'}}, {"a.txt", {'2'}}, {std::string(260, 'L'), {'3'}}}, {});
    std::vector<std::string> problems = problemsOf(image);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "a.txt: an earlier entry has the same name, so this one is never extracted");
    EXPECT_EQ(problems[1], std::string(259, 'L') + ": its name is longer than 259 bytes, so no request finds it");
}

TEST(Verify, ShowsControlBytesOfNamesAsQuestionMarks)
{
    // Each control byte becomes one question mark, while the printable rest of the escape sequence
    // stays.
    EXPECT_EQ(printableName("A\x1b[2J\x7f.TXT"), "A?[2J?.TXT");
}

}  // namespace
