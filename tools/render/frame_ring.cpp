/*
 * Passes frames through a fixed block of memory while two pipes do the counting and the waiting.
 * The producer calls slotToFill, draws, then calls slotFilled; the consumer calls slotToTake,
 * reads, then calls giveSlotBack. Each side finds its slot from its own running count modulo
 * slotCount, so both have to go through the slots strictly in order.
 */
#include "frame_ring.h"

#include <cerrno>
#include <initializer_list>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

static void closeEnd(int& fd)
{
    if (fd >= 0)
        close(fd);
    // With -1 stored a second close does nothing, so freeFrameRing can follow the keep and close
    // calls.
    fd = -1;
}

static bool sendByte(int fd)
{
    char byte = 1;
    ssize_t n;
    while ((n = write(fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    return n == 1;
}

static bool receiveByte(int fd)
{
    char byte;
    ssize_t n;
    while ((n = read(fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    return n == 1;
}

bool makeFrameRing(FrameRing& ring, int slotCount, size_t frameBytes, bool shared)
{
    ring = FrameRing{};
    ring.slotCount = slotCount;
    ring.frameBytes = frameBytes;
    ring.shared = shared;
    void* memory = mmap(nullptr, slotCount * frameBytes, PROT_READ | PROT_WRITE,
                        (shared ? MAP_SHARED : MAP_PRIVATE) | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    // Set only after the mapping succeeded, so freeFrameRing never unmaps MAP_FAILED.
    ring.slots = static_cast<uint8_t*>(memory);
    if (pipe2(ring.filled, O_CLOEXEC) != 0 || pipe2(ring.freed, O_CLOEXEC) != 0) {
        freeFrameRing(ring);
        return false;
    }
    return true;
}

void freeFrameRing(FrameRing& ring)
{
    if (ring.slots)
        munmap(ring.slots, ring.slotCount * ring.frameBytes);
    for (int* fd : {&ring.filled[0], &ring.filled[1], &ring.freed[0], &ring.freed[1]})
        closeEnd(*fd);
    ring = FrameRing{};
}

void keepProducerSide(FrameRing& ring)
{
    closeEnd(ring.filled[0]);
    closeEnd(ring.freed[1]);
}

void keepConsumerSide(FrameRing& ring)
{
    closeEnd(ring.filled[1]);
    closeEnd(ring.freed[0]);
}

uint8_t* slotToFill(FrameRing& ring)
{
    // With 4 slots the first four calls return at once and the fifth waits for a byte. Each wait
    // takes one byte; further ones stay in the pipe until they are needed.
    if (ring.inUse == ring.slotCount) {
        if (!receiveByte(ring.freed[0]))
            return nullptr;
        --ring.inUse;
    }
    return ring.slots + size_t(ring.produced % ring.slotCount) * ring.frameBytes;
}

bool slotFilled(FrameRing& ring)
{
    ++ring.produced;
    ++ring.inUse;
    return sendByte(ring.filled[1]);
}

void closeProducerSide(FrameRing& ring)
{
    closeEnd(ring.filled[1]);
}

const uint8_t* slotToTake(FrameRing& ring)
{
    if (!receiveByte(ring.filled[0]))
        return nullptr;
    return ring.slots + size_t(ring.consumed % ring.slotCount) * ring.frameBytes;
}

void giveSlotBack(FrameRing& ring)
{
    ++ring.consumed;
    // A producer that has finished no longer listens; its pipe's end is gone and the byte is not needed.
    sendByte(ring.freed[1]);
}

void closeConsumerSide(FrameRing& ring)
{
    closeEnd(ring.filled[0]);
    closeEnd(ring.freed[1]);
}
