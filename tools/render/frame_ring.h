// Frames handed from a producer that draws them to a consumer that writes them, through a ring of slots:
// between two threads, or between two processes when the slots are shared memory made before the fork.
// A byte through one pipe says a slot was filled, a byte through the other that it was given back, so the
// slots go round in order and either side learns through an end of file that the other has gone.
#pragma once

#include <cstddef>
#include <cstdint>

struct FrameRing {
    uint8_t* slots = nullptr;
    int slotCount = 0;
    size_t frameBytes = 0;
    bool shared = false;
    int filled[2] = {-1, -1};  // pipe: producer to consumer
    int freed[2] = {-1, -1};   // pipe: consumer to producer
    int64_t produced = 0, consumed = 0;  // each side counts its own
    int inUse = 0;                       // the producer's count of slots not given back
};

// Slots of frameBytes each; shared ones stay mapped in both processes after a fork.
bool makeFrameRing(FrameRing& ring, int slotCount, size_t frameBytes, bool shared);
void freeFrameRing(FrameRing& ring);
// After a fork, each process keeps only the pipe ends of its side.
void keepProducerSide(FrameRing& ring);
void keepConsumerSide(FrameRing& ring);

// Producer: the next slot to fill, once the consumer has given it back; null when the consumer has gone.
uint8_t* slotToFill(FrameRing& ring);
bool slotFilled(FrameRing& ring);
// The producer says it is done; the consumer then reads an end of file past the last frame.
void closeProducerSide(FrameRing& ring);

// Consumer: the next filled slot in order; null when the producer ended before filling it.
const uint8_t* slotToTake(FrameRing& ring);
void giveSlotBack(FrameRing& ring);
// The consumer stops taking frames; the producer's next wait for a slot then fails.
void closeConsumerSide(FrameRing& ring);
