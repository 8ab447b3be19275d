// The memory arena: bump allocation, the one-step give-back, its bounds and scratchBuffer beside it.
#include "assets/arena.h"

#include "test_shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A request for zero bytes returns the current position without moving it, so two in a row give
// the same pointer. Giving one back moves nothing either: the 16-byte block that follows still
// starts there and leaves 984 of 1000 bytes.
TEST(Arena, ZeroByteBlockLeavesThePositionAndUndoMovesNothing)
{
    initArena(1000);
    uint8_t* first = arenaAlloc(0, "nothing");
    uint8_t* second = arenaAlloc(0, "nothing");
    EXPECT_EQ(first, second);
    arenaUndoLast(second);
    EXPECT_EQ(arenaAlloc(16, "block"), first);
    EXPECT_EQ(arenaFree(), 1000 - 16);
}

TEST(Arena, UndoGivesBackOnlyTheLatestBlock)
{
    initArena(1000);
    uint8_t* first = arenaAlloc(100, "first");
    // The pattern marks the first block. If the give-back went too far, clearing the third block
    // below would wipe some of these bytes.
    std::memset(first, 0xAB, 100);
    uint8_t* second = arenaAlloc(200, "second");
    EXPECT_EQ(second, first + 100);
    arenaUndoLast(second);
    uint8_t* third = arenaAlloc(300, "third");
    EXPECT_EQ(third, second);
    std::memset(third, 0, 300);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(first[i], 0xAB) << "byte " << i << " of the first block";
}

// A give-back of anything but the latest block would hand out bytes still in use; it is refused and the
// block stays taken.
TEST(Arena, UndoRefusesAnyBlockButTheLatest)
{
    struct Case {
        const char* what;
        int allocations;     // blocks of 100 bytes taken first
        int givenBack;       // the block given back, -1 for one never returned by the arena
        bool undoneBefore;   // the latest block was given back already
    } cases[] = {
        {"an earlier block", 2, 0, false},
        {"the latest block twice", 2, 1, true},
        {"a block of a fresh arena", 0, -1, false},
        {"a pointer inside the latest block", 1, -1, false},
    };
    for (const Case& c : cases) {
        initArena(1000);
        // Each case expects exactly one message, so those of the case before must be gone.
        resetTestShell();
        std::vector<uint8_t*> blocks;
        for (int i = 0; i < c.allocations; ++i)
            blocks.push_back(arenaAlloc(100, "block"));
        if (c.undoneBefore)
            arenaUndoLast(blocks.back());
        // Measured after the permitted give-back, so that only the refused one is judged.
        int64_t freeBefore = arenaFree();
        // With -1 the pointer is scratchBuffer when no block was taken, otherwise an address 4
        // bytes into the first block.
        const uint8_t* block = c.givenBack >= 0 ? blocks[c.givenBack] : blocks.empty() ? scratchBuffer : blocks[0] + 4;
        arenaUndoLast(block);
        EXPECT_EQ(arenaFree(), freeBefore) << c.what;
        ASSERT_EQ(testShell.messages.size(), 1u) << c.what;
        EXPECT_NE(testShell.messages[0].find("not its latest one"), std::string::npos) << testShell.messages[0];
    }
}

TEST(Arena, BlocksStartAlignedForThirtyTwoBitValues)
{
    initArena(1000);
    // 1, 3 and 5 are not multiples of 4, so the block after each would start off a 4-byte boundary
    // if sizes were not rounded up.
    for (int32_t size : {1, 3, 5, 12, 7}) {
        uint8_t* block = arenaAlloc(size, "odd block");
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4, 0u) << "after a block of " << size;
    }
    // A zero-byte request serves as a probe: it reads the position without changing it.
    uint8_t* before = arenaAlloc(0, "probe");
    arenaUndoLast(arenaAlloc(7, "seven"));
    EXPECT_EQ(arenaAlloc(0, "probe"), before) << "undo gives back the rounded size";
}

TEST(Arena, TheWholeArenaCanBeTakenAndNeverOverlapsScratchBuffer)
{
    initArena(4096);
    uint8_t* block = arenaAlloc(4096, "everything");
    EXPECT_EQ(arenaFree(), 0);
    // The ranges may touch but not share a byte, hence <= with one-past-the-end addresses.
    EXPECT_TRUE(block + 4096 <= scratchBuffer || scratchBuffer + scratchBufferSize <= block);
    std::memset(scratchBuffer, 1, scratchBufferSize);  // the whole scratch block is ours to write
    // Written after scratchBuffer, so an overlap at either of its ends would show up as a 2 below.
    std::memset(block, 2, 4096);
    EXPECT_EQ(scratchBuffer[0], 1);
    EXPECT_EQ(scratchBuffer[scratchBufferSize - 1], 1);
}

// The count that verify --demo keeps of a start-up takes and gives back as the arena does, block for block.
TEST(ArenaCount, FollowsTheArenaBlockForBlock)
{
    struct Step {
        int32_t take;      // bytes to take, or -1 to give back
        int givenBack;     // the block given back, by the order it was taken
    } steps[] = {{5, 0}, {1048576, 0}, {-1, 1}, {-1, 0}, {0, 0}, {7, 0}, {-1, 3}, {-1, 3}, {12, 0}};
    initArena(2000000);
    const uint8_t* start = arenaAlloc(0, "start");
    arenaUndoLast(start);
    ArenaCount count = arenaCountOf(2000000);
    std::vector<const uint8_t*> blocks;
    std::vector<int64_t> counted;
    for (size_t i = 0; i < std::size(steps); ++i) {
        resetTestShell();
        if (steps[i].take >= 0) {
            blocks.push_back(arenaAlloc(steps[i].take, "block"));
            counted.push_back(countBlock(count, steps[i].take, "block"));
            EXPECT_EQ(blocks.back() - start, counted.back()) << "step " << i;
        } else {
            arenaUndoLast(blocks[size_t(steps[i].givenBack)]);
            bool given = countGiveBack(count, counted[size_t(steps[i].givenBack)]);
            EXPECT_EQ(given, testShell.messages.empty()) << "step " << i;
        }
        EXPECT_EQ(count.size - count.used, arenaFree()) << "step " << i;
    }
    EXPECT_EQ(count.peak, 5 + 3 + 1048576);
    EXPECT_EQ(count.stop, "");
}

// Past the end the count goes on, so that it tells how much a start-up needs, and keeps the message the
// program would have stopped with.
TEST(ArenaCount, CountsPastTheEndAndKeepsTheFirstRefusal)
{
    ArenaCount count = arenaCountOf(4096);
    countBlock(count, 4000, "meshes");
    countBlock(count, 97, "the picture SHIP.JPG");
    countBlock(count, 50, "the picture CITY.JPG");
    EXPECT_EQ(count.stop, "out of memory: the picture SHIP.JPG needs 97 bytes, the arena has 96 of 4096 left");
    EXPECT_EQ(count.used, 4000 + 100 + 52);
    EXPECT_EQ(count.peak, count.used);
    countStop(count, "a later reason");
    EXPECT_EQ(count.stop, "out of memory: the picture SHIP.JPG needs 97 bytes, the arena has 96 of 4096 left");
}

using ArenaDeath = ::testing::Test;

TEST(ArenaDeath, AnOverrunStopsTheProgramNamingTheRequest)
{
    initArena(4096);
    arenaAlloc(4000, "meshes");
    // 4000 of 4096 bytes are taken, so 97 is one more than the 96 left. EXPECT_EXIT runs the call
    // in a child process, which leaves this process alive for the next check.
    EXPECT_EXIT(arenaAlloc(97, "the picture SHIP.JPG"), ::testing::ExitedWithCode(1),
                "out of memory: the picture SHIP.JPG needs 97 bytes, the arena has 96 of 4096 left");
    // A negative size would pass a plain comparison with the free space, so it needs refusing in
    // its own right.
    EXPECT_EXIT(arenaAlloc(-1, "a broken size"), ::testing::ExitedWithCode(1), "a broken size needs -1 bytes");
}

TEST(ArenaDeath, AnEmptyArenaRefusesEveryByte)
{
    EXPECT_EXIT(
        {
            initArena(0);
            arenaAlloc(1, "a block");
        },
        ::testing::ExitedWithCode(1), "a block needs 1 bytes");
}

}  // namespace
