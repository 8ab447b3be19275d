// The memory arena: bump allocation, the one-step give-back, its bounds and scratchBuffer beside it.
#include "assets/arena.h"

#include "test_shell.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Arena, ZeroByteBlockLeavesThePositionAndUndoMovesNothing)
{
    initArena(1000);
    uint8_t* first = arenaAlloc(0, "nothing");
    uint8_t* second = arenaAlloc(0, "nothing");
    EXPECT_EQ(first, second);
    arenaUndoLast();
    EXPECT_EQ(arenaAlloc(16, "block"), first);
    EXPECT_EQ(arenaFree(), 1000 - 16);
}

TEST(Arena, UndoGivesBackOnlyTheLatestBlock)
{
    initArena(1000);
    uint8_t* first = arenaAlloc(100, "first");
    std::memset(first, 0xAB, 100);
    uint8_t* second = arenaAlloc(200, "second");
    EXPECT_EQ(second, first + 100);
    arenaUndoLast();
    uint8_t* third = arenaAlloc(300, "third");
    EXPECT_EQ(third, second);
    std::memset(third, 0, 300);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(first[i], 0xAB) << "byte " << i << " of the first block";
}

TEST(Arena, BlocksStartAlignedForThirtyTwoBitValues)
{
    initArena(1000);
    for (int32_t size : {1, 3, 5, 12, 7}) {
        uint8_t* block = arenaAlloc(size, "odd block");
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4, 0u) << "after a block of " << size;
    }
    uint8_t* before = arenaAlloc(0, "probe");
    arenaAlloc(7, "seven");
    arenaUndoLast();
    EXPECT_EQ(arenaAlloc(0, "probe"), before) << "undo gives back the rounded size";
}

TEST(Arena, TheWholeArenaCanBeTakenAndNeverOverlapsScratchBuffer)
{
    initArena(4096);
    uint8_t* block = arenaAlloc(4096, "everything");
    EXPECT_EQ(arenaFree(), 0);
    EXPECT_TRUE(block + 4096 <= scratchBuffer || scratchBuffer + scratchBufferSize <= block);
    std::memset(scratchBuffer, 1, scratchBufferSize);  // the whole scratch block is ours to write
    std::memset(block, 2, 4096);
    EXPECT_EQ(scratchBuffer[0], 1);
    EXPECT_EQ(scratchBuffer[scratchBufferSize - 1], 1);
}

using ArenaDeath = ::testing::Test;

TEST(ArenaDeath, AnOverrunStopsTheProgramNamingTheRequest)
{
    initArena(4096);
    arenaAlloc(4000, "meshes");
    EXPECT_EXIT(arenaAlloc(97, "the picture SHIP.JPG"), ::testing::ExitedWithCode(1),
                "out of memory: the picture SHIP.JPG needs 97 bytes, the arena has 96 of 4096 left");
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
