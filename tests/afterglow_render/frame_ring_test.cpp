// The ring that carries frames from the processes or the thread that draw them to the one that writes them:
// order, the bound on frames in flight, and each side learning that the other has gone.
#include "frame_ring.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t frameBytes = 4096;

// Frame n is frameBytes copies of its number's low byte, with the number itself at its start.
void fillFrame(uint8_t* slot, int n)
{
    std::memset(slot, n & 0xFF, frameBytes);
    std::memcpy(slot, &n, sizeof n);
}

int frameNumber(const uint8_t* slot)
{
    int n;
    std::memcpy(&n, slot, sizeof n);
    for (size_t i = sizeof n; i < frameBytes; ++i)
        if (slot[i] != (n & 0xFF))
            return -1;  // overwritten while it waited
    return n;
}

void produce(FrameRing& ring, int frames)
{
    for (int n = 0; n < frames; ++n) {
        uint8_t* slot = slotToFill(ring);
        if (!slot)
            return;
        fillFrame(slot, n);
        if (!slotFilled(ring))
            return;
    }
    closeProducerSide(ring);
}

class FrameRingTest : public testing::Test {
protected:
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
};

TEST_F(FrameRingTest, FramesComeOutInOrderAndWholeThroughFewerSlots)
{
    FrameRing ring;
    ASSERT_TRUE(makeFrameRing(ring, 3, frameBytes, false));
    std::thread producer([&] { produce(ring, 200); });
    for (int n = 0; n < 200; ++n) {
        const uint8_t* slot = slotToTake(ring);
        ASSERT_NE(slot, nullptr) << "frame " << n;
        if (n % 7 == 0)
            usleep(200);  // a slow writer: the producer must wait, not overwrite
        ASSERT_EQ(frameNumber(slot), n);
        giveSlotBack(ring);
    }
    EXPECT_EQ(slotToTake(ring), nullptr) << "a frame past the last";
    producer.join();
    freeFrameRing(ring);
}

TEST_F(FrameRingTest, EachSideLearnsThatTheOtherHasGone)
{
    FrameRing ring;
    ASSERT_TRUE(makeFrameRing(ring, 2, frameBytes, false));
    std::thread early([&] { produce(ring, 3); });
    for (int n = 0; n < 3; ++n) {
        ASSERT_NE(slotToTake(ring), nullptr);
        giveSlotBack(ring);
    }
    EXPECT_EQ(slotToTake(ring), nullptr) << "the producer ended after three frames";
    early.join();
    freeFrameRing(ring);

    ASSERT_TRUE(makeFrameRing(ring, 2, frameBytes, false));
    bool stopped = false;
    std::thread producer([&] {
        produce(ring, 1000);
        stopped = ring.produced < 1000;
    });
    ASSERT_NE(slotToTake(ring), nullptr);
    closeConsumerSide(ring);
    producer.join();
    EXPECT_TRUE(stopped) << "the producer filled every frame with no one taking them";
    freeFrameRing(ring);
}

TEST_F(FrameRingTest, ASharedRingCarriesFramesFromAnotherProcess)
{
    FrameRing ring;
    ASSERT_TRUE(makeFrameRing(ring, 4, frameBytes, true));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        keepProducerSide(ring);
        produce(ring, 50);
        _exit(0);
    }
    keepConsumerSide(ring);
    for (int n = 0; n < 50; ++n) {
        const uint8_t* slot = slotToTake(ring);
        ASSERT_NE(slot, nullptr) << "frame " << n;
        EXPECT_EQ(frameNumber(slot), n);
        giveSlotBack(ring);
    }
    EXPECT_EQ(slotToTake(ring), nullptr);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    freeFrameRing(ring);
}

}  // namespace
