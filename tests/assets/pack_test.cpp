// The generator, the descrambling and loadPack reading a real file.
#include "archive/archive.h"
#include "assets/arena.h"
#include "assets/pack.h"

#include "test_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Reseeds the one generator that the whole program shares and leaves it count draws further on.
std::vector<int32_t> firstResults(uint32_t seed, int count)
{
    randomSeed(static_cast<int32_t>(seed));
    std::vector<int32_t> results;
    for (int i = 0; i < count; ++i)
        results.push_back(randomNext());
    return results;
}

TEST(Random, FollowsTheSampleRandOfTheCStandard)
{
    struct Case {
        uint32_t seed;
        std::vector<int32_t> expected;
    };
    // The values can be worked out by hand: seed 0 steps to state 12345, whose upper half is 0,
    // hence the first result of 0. Seed 1 steps to 1103527590, and divided by 65536 that is 16838.
    // The seed 0xFFFFFFFF reaches randomSeed as -1 and must behave as the same 32 bits.
    const Case cases[] = {
        {1, {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086}},
        {0, {0, 21468, 9988, 22117}},
        {0xFFFFFFFF, {15929, 4409, 9862, 26718}},
        {0x12345678, {2929, 28487, 11805, 6548}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstResults(c.seed, static_cast<int>(c.expected.size())), c.expected) << "seed " << c.seed;
}

TEST(Random, ResultsStayBelow32768AndDependOnlyOnTheState)
{
    randomSeed(987654321);
    for (int i = 0; i < 100000; ++i) {
        uint32_t state = randomState;
        int32_t value = randomNext();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
        uint32_t after = randomState;
        // Winding the state back and drawing again must give the same value and the same next
        // state, which shows that the generator keeps nothing outside randomState.
        randomState = state;
        ASSERT_EQ(randomNext(), value) << "from state " << state;
        ASSERT_EQ(randomState, after);
    }
}

// The generator's state after `results` draws from seed.
uint32_t stateAfter(uint32_t seed, int results)
{
    randomSeed(static_cast<int32_t>(seed));
    for (int i = 0; i < results; ++i)
        randomNext();
    return randomState;
}

std::vector<uint8_t> iota(size_t size)
{
    // The values wrap to 0 after 255. Read as a pack, the first four bytes 0, 1, 2, 3 are its
    // seed.
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

// Descrambling XORs a keystream over the bytes, so over zeros the result is the keystream itself.
// The seed goes in low byte first, 0x12345678 as 78 56 34 12; size must be at least 4 to hold it.
std::vector<uint8_t> zeroPack(uint32_t seed, size_t size)
{
    std::vector<uint8_t> pack(size, 0);
    for (int i = 0; i < 4; ++i)
        pack[i] = static_cast<uint8_t>(seed >> (8 * i));
    return pack;
}

TEST(Descramble, ShortPacksConsumeTwoResultsPerWordDrawn)
{
    const uint32_t seed = 0x12345678;
    // Results of seed 0x12345678: 2929, 28487, 11805, 6548: word 1 = 2929:28487, word 2 = 11805:6548.
    struct Case {
        size_t size;
        int resultsConsumed;
        std::vector<uint8_t> tail;  // offsets 7 on after descrambling zeros
    };
    const Case cases[] = {
        {4, 2, {}},
        {7, 2, {}},
        {8, 2, {0x0B}},           // bits 8..14 of 2929
        {9, 4, {0x0B, 0x47}},     // then the low byte of 28487
        {12, 4, {0x0B, 0x47, 0x19, 0x1D, 0x2E}},
        {13, 6, {0x0B, 0x47, 0x19, 0x1D, 0x2E, 0x94}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pack = zeroPack(seed, c.size);
        descramblePack(pack.data(), static_cast<uint32_t>(pack.size()));
        EXPECT_EQ(randomState, stateAfter(seed, c.resultsConsumed)) << c.size << "-byte pack";
        // The seed and the three bytes after it are left as they are, so the first seven bytes
        // must still equal the input. A 4-byte pack has fewer, hence the min.
        std::vector<uint8_t> head(pack.begin(), pack.begin() + std::min<size_t>(7, c.size));
        EXPECT_EQ(head, std::vector<uint8_t>(zeroPack(seed, head.size()))) << c.size << "-byte pack";
        std::vector<uint8_t> tail(pack.begin() + std::min<size_t>(7, c.size), pack.end());
        EXPECT_EQ(tail, c.tail) << c.size << "-byte pack";
    }
}

TEST(Descramble, KeystreamBytesGoInWordByteOrder)
{
    // Offset i takes byte (i mod 4) of word floor((i - 1) / 4); words 2 and 3 of seed 0x12345678 serve
    // offsets 9..12 and 13..16 with their bytes 1, 2, 3, 0.
    std::vector<uint8_t> pack = zeroPack(0x12345678, 17);
    descramblePack(pack.data(), 17);
    // The first two bytes are offsets 7 and 8, bytes 3 and 0 of word 1, 0x0B716F47. Word 2 is
    // 11805 over 6548, 0x2E1D1994, and its bytes 1, 2, 3, 0 give the next four: 19, 1D, 2E, 94.
    const std::vector<uint8_t> expected = {0x0B, 0x47, 0x19, 0x1D, 0x2E, 0x94, 0x77, 0xEC, 0x25, 0x89};
    EXPECT_EQ(std::vector<uint8_t>(pack.begin() + 7, pack.end()), expected);
    EXPECT_EQ(randomState, stateAfter(0x12345678, 2 * (17 - 1) / 4));
}

// A result has 15 bits, so bits 15 and 31 of a word made of two are clear. Those are the top bits
// of bytes 1 and 3, the very bytes that odd offsets take.
TEST(Descramble, TopBitsOfOddOffsetsNeverChangeAndTwiceRestores)
{
    std::vector<uint8_t> original(4099);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> pack = original;
    descramblePack(pack.data(), static_cast<uint32_t>(pack.size()));
    // Without this, a descrambling that did nothing would pass the checks that follow.
    EXPECT_NE(pack, original);
    // The seed lies in these bytes. Since they survive the first pass, the second pass draws the
    // same keystream and the XOR cancels out.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(pack[i], original[i]) << "offset " << i;
    for (size_t i = 7; i < pack.size(); ++i)
        if (i % 2 == 1) {
            ASSERT_EQ((pack[i] ^ original[i]) & 0x80, 0) << "offset " << i;
        }
    descramblePack(pack.data(), static_cast<uint32_t>(pack.size()));
    EXPECT_EQ(pack, original);
}

// Gives each test a file name of its own process, so that test programs running side by side in
// one folder do not overwrite each other's pack. TearDown removes the file after a failed
// assertion too.
class LoadPack : public ::testing::Test {
protected:
    std::string path = "pack_test_" + std::to_string(getpid()) + ".bin";
    void TearDown() override { std::remove(path.c_str()); }

    void writeFile(const std::vector<uint8_t>& bytes)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // A failure here leaves only writeFile; the calling test runs on and meets a missing file.
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
};

// A data pack as the pack tool writes it: a plain archive of one stored entry of dataSize bytes, or of none,
// with the seed over the signature's first four bytes, scrambled.
std::vector<uint8_t> scrambledArchive(uint32_t seed, size_t dataSize, bool withEntry = true)
{
    // 20 bytes, the part that a pack without any entry consists of.
    std::vector<uint8_t> pack = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00, 0, 0, 0x73, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0};
    if (withEntry) {
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                pack.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        // The 32 + 3 is the length of the entry's header: 32 fixed bytes and the three letters of
        // its name. It has to change with the name in the last bytes of rest.
        const uint8_t start[] = {0, 0, 0x74, 0x00, 0x80, 32 + 3, 0};
        pack.insert(pack.end(), std::begin(start), std::end(start));
        // The size goes in twice, packed and unpacked, and both are equal because the entry is
        // stored without compression.
        put32(static_cast<uint32_t>(dataSize));
        put32(static_cast<uint32_t>(dataSize));
        pack.push_back(3);  // host
        put32(0);           // CRC
        put32(0);           // time
        const uint8_t rest[] = {20, '0', 3, 0, 0x20, 0, 0, 0, 'P', 'A', 'D'};
        pack.insert(pack.end(), std::begin(rest), std::end(rest));
        for (size_t i = 0; i < dataSize; ++i)
            pack.push_back(static_cast<uint8_t>(i));
    }
    // The seed must be in place before the scrambling, which reads it from these four bytes.
    for (int i = 0; i < 4; ++i)
        pack[size_t(i)] = static_cast<uint8_t>(seed >> (8 * i));
    // Scrambling and descrambling are the same XOR, so descrambling the plain archive yields the
    // scrambled one.
    descramblePack(pack.data(), static_cast<uint32_t>(pack.size()));
    return pack;
}

TEST_F(LoadPack, ReadsTheFileAndDescramblesItInTheArena)
{
    // The archive adds 55 bytes around the data, 20 at the start and 35 for the entry's header, so
    // 4945 bytes of data make a pack of exactly 5000.
    std::vector<uint8_t> bytes = scrambledArchive(0x1F2E3D4C, 5000 - 55);
    ASSERT_EQ(bytes.size(), 5000u);
    writeFile(bytes);
    initArena(2000000);
    // A block of zero bytes tells where the arena starts without moving its position.
    const uint8_t* arenaStart = arenaAlloc(0, "the test");
    loadPack(path.c_str());

    std::vector<uint8_t> expected = bytes;
    descramblePack(expected.data(), static_cast<uint32_t>(expected.size()));
    uint32_t stateAfterDescrambling = randomState;
    Archive pack = packArchive();
    ASSERT_EQ(pack.size, 5000u);
    EXPECT_EQ(std::vector<uint8_t>(pack.image, pack.image + pack.size), expected);
    EXPECT_EQ(pack.image, arenaStart + unpackWindowSize) << "the window comes first, then the pack";
    // The arena rounds blocks up to four bytes; 5000 is a multiple of four already, so the plain
    // subtraction holds. It also shows that loadPack keeps no further block.
    EXPECT_EQ(arenaFree(), 2000000 - unpackWindowSize - 5000);
    EXPECT_EQ(randomState, stateAfterDescrambling) << "the generator goes on from the descrambling";
}

TEST_F(LoadPack, RefusesWhatItCannotLoadNamingTheFileAndTheReason)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;  // empty with noFile: no file at all
        bool noFile;
        int32_t arenaSize;
        // EXPECT_EXIT reads this as a regular expression, which is why the parentheses in the
        // message about the arena are escaped.
        std::string message;
    };
    // The sizes sit on the limits. Three bytes cannot hold a seed, while four can and are refused
    // later for holding no archive. In the case that is too large, the arena has 4996 bytes left
    // after the window, four short of the 5000 needed.
    const Case cases[] = {
        {"missing", {}, true, 2000000, "cannot open the data pack '" + path + "': No such file or directory"},
        {"three bytes", {1, 2, 3}, false, 2000000,
         "the data pack '" + path + "' is 3 bytes long, too short to hold its 4-byte seed"},
        {"too large", std::vector<uint8_t>(5000, 7), false, unpackWindowSize + 4996,
         "the data pack '" + path + "' is 5000 bytes, too large for the memory arena \\(4996 bytes free\\)"},
        // Files that are no pack at all are refused once, rather than entry by entry.
        {"four bytes", {1, 2, 3, 4}, false, 2000000,
         "the data pack '" + path + "' holds no archive: it is too short for an archive's marker block and main"},
        {"counting bytes", iota(5000), false, 2000000,
         "the data pack '" + path + "' holds no archive: it has no archive marker after its 4-byte seed"},
        {"older layout", {'R', 'E', '~', '^', 0x1A, 0x07, 0, 0, 0, 0x73, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0, 0}, false,
         2000000, "the data pack '" + path + "' holds no archive: it starts with the marker of the older archive"},
        {"no entry", scrambledArchive(0x1F2E3D4C, 0, false), false, 2000000,
         "the data pack '" + path + "' holds no archive: it has no file entry"},
    };
    for (const Case& c : cases) {
        // Clears the file of the case before, so that a case without a file really finds none.
        std::remove(path.c_str());
        if (!c.noFile)
            writeFile(c.bytes);
        // The block runs in a child process, so the exit and the changes to the arena leave this
        // process alone and the loop can go on to the next case.
        EXPECT_EXIT(
            {
                initArena(c.arenaSize);
                loadPack(path.c_str());
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.what;
    }
}

// A named pipe nobody writes to would hold the open for ever, and a device is no pack either.
TEST_F(LoadPack, RefusesWhatIsNoRegularFileWithoutWaitingOnIt)
{
    std::string pipe = path + ".pipe";
    // mkfifo fails on a name that exists, so a pipe left by an interrupted run has to go first.
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path, kind;
    } cases[] = {{"/tmp", "a folder"}, {pipe, "a named pipe"}, {"/dev/null", "a device"}};
    for (const auto& c : cases)
        EXPECT_EXIT(
            {
                initArena(2000000);
                loadPack(c.path.c_str());
            },
            ::testing::ExitedWithCode(1), "the data pack '" + c.path + "' is " + c.kind + ", not a regular file")
            << c.path;
    // TearDown removes only path, so the pipe, which has a name of its own, is removed here.
    std::remove(pipe.c_str());
}

}  // namespace
